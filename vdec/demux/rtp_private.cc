// Private packets of the RTP unpacker (payload type 112): descriptor blocks, camera
// motion data, private frames and analysis ("SMART") fragments.
//
// Every private payload begins with a 4-byte head {type (16 bits), length in 32-bit
// words (16 bits)}; a length is checked against the payload before it is used.
#include <cstring>

#include "core/wire/le.h"
#include "venc/pack/byte_io.h"
#include "vdec/demux/rtp_unpack.h"

using pack::RdBe16;
using pack::RdBe32;

namespace {

constexpr uint32_t kHeadLen = 4;
constexpr uint32_t kFrameHeadLen = 12;  // head of a private frame's first packet
constexpr uint32_t kMdHeadLen = 16;
constexpr uint32_t kMdRows = 18;
constexpr uint32_t kMdPayloadLen = kHeadLen + kMdHeadLen + kMdRows * 4;  // 92
constexpr uint32_t kTypeSmart = 4098;

uint32_t Reverse32(uint32_t v) {
  uint32_t r = 0;
  for (int i = 0; i < 32; ++i, v >>= 1) r = r << 1 | (v & 1);
  return r;
}

// Type, word and value of a private frame from its first packet (12 bytes or more).
void TakeFrameHead(RtpPacket* pkt, const uint8_t* p) {
  pkt->privType = RdBe16(p);
  pkt->privWord = RdBe16(p + 4);
  pkt->privValue = RdBe16(p + 7) << 16 | RdBe16(p + 10);
}

void EndOfPiece(RtpPacket* pkt, uint32_t n) {
  pkt->privFrameLen = pkt->marker ? 0 : pkt->privFrameLen + n;
}

// Milliseconds from the 90-kHz time stamps of the analysis fragments.
void UpdatePrivTime(RtpPacket* pkt) {
  const uint32_t ts = pkt->timestamp;
  if (!pkt->bPrivTimeStarted) {
    pkt->bPrivTimeStarted = 1;
    pkt->privTimeMs = pkt->nowMs;
    pkt->privLastTs = ts;
    pkt->privRemainder = 0;
    return;
  }
  const uint32_t last = pkt->privLastTs;
  uint64_t delta;
  if (ts < last && last - ts < 0xF0000001u) {  // a step back: count one frame
    delta = 40;
    pkt->privRemainder = 0;
  } else {  // forward, or back by so much that the 32-bit stamp wrapped
    uint64_t d = static_cast<uint64_t>(static_cast<uint32_t>(ts - last)) + pkt->privRemainder;
    delta = d / 90;
    pkt->privRemainder = static_cast<uint32_t>(d % 90);
  }
  pkt->privTimeMs += delta;
  pkt->privLastTs = ts;
}

void DropSmartSet(RtpPacket* pkt) {
  pkt->smartDataType = 0;
  pkt->smartCount = 0;
  pkt->smartLastIdx = 0;
  pkt->smartGathered = 0;
}

int32_t Descriptors(uint32_t chan, const uint8_t* p, uint32_t len, uint32_t bytes,
                    RtpPacket* pkt, RtpUnpackState* s) {
  if (len >= 6 && p[4] == 0 && p[5] == 1 && pkt->bMainStream) {
    // A descriptor frame of the camera: the packers take it whole.
    if (pkt->privBuf == nullptr || len > kRtpPrivBufSize) {
      DemuxLogf(s->log, " ERROR PRIVATE chan=%d,privBuf len=%d\n", static_cast<int>(chan),
                static_cast<int>(len));
      return kDemuxErrMem;
    }
    std::memcpy(pkt->privBuf, p, len);
    pkt->privBufLen = len;
    pkt->bPrivDescFrame = 1;
    return kDemuxOk;
  }
  if (bytes > len - kHeadLen || ParsePrivateDescriptors(p + kHeadLen, bytes, &s->descInfo) < 0) {
    return kDemuxErrData;
  }
  return kDemuxOk;
}

int32_t MotionData(const uint8_t* p, uint32_t len, uint32_t bytes, RtpPacket* pkt,
                   RtpUnpackState* s) {
  pkt->bCameraMd = 1;
  if (len < kMdPayloadLen) return kDemuxErrData;
  if (wire::RdLe16(p + kHeadLen + 12) > 31) {
    DemuxLogf(s->log, "not 4cif ipc md not support");
    return kDemuxOk;
  }
  for (uint32_t r = 0; r < kMdRows; ++r) {
    wire::WrLe32(pkt->mdBitmap + 4 * r, Reverse32(RdBe32(p + kHeadLen + kMdHeadLen + 4 * r)));
  }
  if (pkt->bMainStream) pkt->bMdBitmap = 1;
  uint32_t whole = kHeadLen + bytes;
  if (pkt->mdBuf != nullptr && whole <= kRtpMdBufSize && whole <= len) {
    std::memcpy(pkt->mdBuf, p, whole);
    pkt->mdLen = whole;
  }
  return kDemuxOk;
}

// Types 3, 5 and 11: private frames gathered in the encode record's motion-data buffer.
int32_t MdFrame(uint32_t chan, const uint8_t* p, uint32_t len, RtpPacket* pkt,
                RtpUnpackState* s) {
  const bool first = pkt->privFrameLen == 0;
  uint32_t used = first ? 0 : pkt->mdLen;
  if (pkt->mdBuf == nullptr || used > kRtpMdBufSize || len > kRtpMdBufSize - used) {
    DemuxLogf(s->log, " ERROR PRIVATE chan=%d,dstbuf=%#x,frameLen=%d,length=%d\n",
              static_cast<int>(chan), pkt->mdBuf != nullptr ? 1u : 0u, static_cast<int>(used),
              static_cast<int>(len));
    return kDemuxErrMem;
  }
  pkt->bPrivate = 1;
  if (first) {
    if (len <= kFrameHeadLen) return 0;
    TakeFrameHead(pkt, p);
  }
  std::memcpy(pkt->mdBuf + used, p, len);
  pkt->mdLen = used + len;
  EndOfPiece(pkt, len);
  return kDemuxOk;
}

int32_t Smart(uint32_t chan, const uint8_t* p, uint32_t len, uint32_t bytes, RtpPacket* pkt,
              RtpUnpackState* s) {
  // The length counts whole words: a fragment whose bytes end inside a word declares
  // up to 3 bytes more than it carries, and the bytes it carries are all taken.
  uint32_t whole = kHeadLen + bytes;
  if (whole > len && whole - len < 4) whole = len;
  if (pkt->smartBuf == nullptr || whole < kFrameHeadLen || whole > len ||
      whole + pkt->smartGathered > kRtpSmartDataMax) {
    DemuxLogf(s->log, " ERROR PRIVATE chan=%d,frameLen=%d,length=%d\n", static_cast<int>(chan),
              static_cast<int>(pkt->smartGathered), static_cast<int>(whole));
    return kDemuxErrMem;
  }
  const uint32_t dataType = RdBe16(p + 4);
  const uint32_t count = p[7];
  const uint32_t index = p[8];
  const uint32_t timeValue = RdBe16(p + 9);
  if (index == 0) {
    pkt->smartDataType = dataType;
    pkt->smartCount = count;
    pkt->smartLastIdx = 0;
    pkt->smartGathered = 0;
    UpdatePrivTime(pkt);
    pkt->bPrivate = 0;
  }
  if (dataType != pkt->smartDataType || count != pkt->smartCount) {
    DemuxLogf(s->log, "SMART error-,data_type=%d,%d,pack_count=%d,%d,time=%d,len=%d\n",
              static_cast<int>(dataType), static_cast<int>(pkt->smartDataType),
              static_cast<int>(count), static_cast<int>(pkt->smartCount),
              static_cast<int>(timeValue), static_cast<int>(whole));
    DropSmartSet(pkt);
    return kDemuxOk;
  }
  if (index != 0 && index != pkt->smartLastIdx + 1) {
    DemuxLogf(s->log, "pack_index ERROR-,index=%d,%d\n", static_cast<int>(index),
              static_cast<int>(pkt->smartLastIdx));
    DropSmartSet(pkt);
    return kDemuxOk;
  }
  const uint32_t n = whole - kFrameHeadLen;
  std::memcpy(pkt->smartBuf + kRtpSmartHeadLen + pkt->smartGathered, p + kFrameHeadLen, n);
  pkt->smartGathered += n;
  pkt->smartLastIdx = index;
  if (index + 1 == count && pkt->smartGathered != 0) {
    if (pkt->bMainStream) {
      pkt->bSmartDone = 1;
      pkt->smartDoneType = dataType;
      pkt->smartDoneTime = timeValue;
      pkt->smartDoneBytes = pkt->smartGathered;
    }
    DropSmartSet(pkt);
  }
  return kDemuxOk;
}

// Any other type: a private frame assembled in the output.
int32_t OutFrame(const uint8_t* p, uint32_t len, RtpPacket* pkt, RtpUnpackState* s) {
  const bool first = pkt->privFrameLen == 0;
  if (first && len <= kFrameHeadLen) return 0;
  const uint8_t* data = first ? p + kFrameHeadLen : p;
  const uint32_t n = first ? len - kFrameHeadLen : len;
  if (RtpAppend(pkt, s, data, n) != kDemuxOk) return kDemuxErrMem;
  pkt->bPrivate = 1;
  if (first) TakeFrameHead(pkt, p);
  EndOfPiece(pkt, n);
  return kDemuxOk;
}

}  // namespace

int32_t RTP_UNPACK_process_private(uint32_t chan, const uint8_t* p, uint32_t len, RtpPacket* pkt,
                                   RtpUnpackState* s) {
  if (len < kHeadLen) return kDemuxErrData;
  const uint32_t type = RdBe16(p);
  const uint32_t bytes = 4 * RdBe16(p + 2);
  switch (type) {
    case 1:
    case 2:
      return Descriptors(chan, p, len, bytes, pkt, s);
    case 8:
      return MotionData(p, len, bytes, pkt, s);
    case 3:
    case 5:
    case 11:
      return MdFrame(chan, p, len, pkt, s);
    case kTypeSmart:
      return Smart(chan, p, len, bytes, pkt, s);
    default:
      return OutFrame(p, len, pkt, s);
  }
}
