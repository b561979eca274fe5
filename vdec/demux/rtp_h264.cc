// H.264 payloads of the RTP unpacker (RFC 6184): single NAL units, STAP-A and FU-A,
// written as Annex B with 4-byte start codes.
#include <cstring>

#include "venc/pack/byte_io.h"
#include "vdec/demux/rtp_unpack.h"

namespace {

// Turns one RTP payload into Annex B bytes added through RtpAppend; the low five bits of its first
// byte choose between a whole NAL unit, an aggregate and a fragment. Fragments depend on arrival
// order: only the one with the start bit writes a start code, and later ones add bare bytes behind
// it. bNalEnd is only ever set here, when a payload completes a NAL unit.
constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};
constexpr uint32_t kNalStapA = 24;
constexpr uint32_t kNalFuA = 28;

bool BeginsWithStartCode4(const uint8_t* p, uint32_t len) {
  return len >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1;
}

void LogPackType(RtpUnpackState* s, const char* prefix, const uint8_t* p, uint32_t len) {
  DemuxLogf(s->log, "%spackType = 0x%x srcBuf = 0x%x 0x%x \n", prefix, p[0] & 0x1F, p[0],
            len > 1 ? p[1] : 0);
}

int32_t Single(const uint8_t* p, uint32_t len, RtpPacket* pkt, RtpUnpackState* s) {
  if (RtpAppend(pkt, s, kStartCode, 4) != kDemuxOk || RtpAppend(pkt, s, p, len) != kDemuxOk) {
    return kDemuxErrMem;
  }
  pkt->bNalEnd = 1;
  return kDemuxOk;
}

int32_t StapA(const uint8_t* p, uint32_t len, RtpPacket* pkt, RtpUnpackState* s) {
  if (len <= 1) return kDemuxErrData;
  pkt->bStap = 1;
  uint32_t off = 1;
  // Each unit is a 2-byte size and that many bytes. With len 10, size 3 at offset 1 takes bytes 3
  // to 5, then size 2 at offset 6 takes bytes 8 and 9 and ends the loop.
  while (off < len) {
    if (len - off < 2) return kDemuxErrData;
    uint32_t size = pack::RdBe16(p + off);
    off += 2;
    // The size is checked first, so a unit that claims more than the payload holds is never read.
    if (size > len - off || RtpAppend(pkt, s, kStartCode, 4) != kDemuxOk ||
        RtpAppend(pkt, s, p + off, size) != kDemuxOk) {
      DemuxLogf(s->log, "rtp mem over,frm %d buf %d,res len %d data len %d\n",
                static_cast<int>(s->frameLen), static_cast<int>(pkt->outSize),
                static_cast<int>(len - off), static_cast<int>(size));
      return kDemuxErrMem;
    }
    off += size;
  }
  pkt->bNalEnd = 1;  // an aggregation packet carries whole NAL units
  return kDemuxOk;
}

int32_t FuA(const uint8_t* p, uint32_t len, RtpPacket* pkt, RtpUnpackState* s) {
  if (len <= 1) return kDemuxErrData;
  const uint8_t indicator = p[0], fu = p[1];
  if (fu & 0x80) {  // start of the fragmented NAL unit
    if ((fu & 0x1F) != 0 || (indicator & 0xE0) != 0) {
      // The NAL header is split over two bytes: indicator 0x7C and fu 0x85 give 0x60 | 0x05 =
      // 0x65.
      uint8_t nalHeader = static_cast<uint8_t>((indicator & 0xE0) | (fu & 0x1F));
      if (RtpAppend(pkt, s, kStartCode, 4) != kDemuxOk || RtpAppend(pkt, s, &nalHeader, 1) != kDemuxOk) {
        return kDemuxErrMem;
      }
    } else if (len >= 5 && p[2] == 0 && p[3] == 0 && p[4] == 1) {
      // A camera that puts a 3-byte start code into the fragment: complete it to four.
      if (RtpAppend(pkt, s, kStartCode, 1) != kDemuxOk) return kDemuxErrMem;
    } else {
      LogPackType(s, "", p, len);
      return kDemuxErrData;
    }
  }
  // Skips the indicator and FU header, which are not part of the NAL unit.
  if (RtpAppend(pkt, s, p + 2, len - 2) != kDemuxOk) {
    DemuxLogf(s->log,
              "RTP_UNPACK_process_h264 ZEV_RTP_UNPACK_LIB_E_MEM_OVER frame_len = %d "
              "outbuf_size = %d \n",
              static_cast<int>(s->frameLen), static_cast<int>(pkt->outSize));
    return kDemuxErrMem;
  }
  if (fu & 0x40) pkt->bNalEnd = 1;
  return kDemuxOk;
}

}  // namespace

// Needs len of at least 1, as p[0] is read unchecked.
int32_t RTP_UNPACK_process_h264(const uint8_t* p, uint32_t len, RtpPacket* pkt,
                                RtpUnpackState* s) {
  pkt->bStap = 0;
  uint32_t nal = p[0] & 0x1F;
  if (nal >= 1 && nal <= 23) return Single(p, len, pkt, s);
  if (nal == kNalStapA) return StapA(p, len, pkt, s);
  if (nal == kNalFuA) return FuA(p, len, pkt, s);
  if (nal == 0) {
    if (BeginsWithStartCode4(p, len)) {  // an Annex B piece sent as it is
      if (RtpAppend(pkt, s, p, len) != kDemuxOk) return kDemuxErrMem;
      pkt->bNalEnd = 1;
      return kDemuxOk;
    }
    LogPackType(s, "11 ", p, len);
    // Type 0 without a start code also clears the stream type in state and packet; other unhandled
    // types leave both alone.
    s->streamType = 0;
    pkt->streamType = 0;
    return kDemuxErrData;
  }
  LogPackType(s, "22 ", p, len);
  return kDemuxErrData;
}
