/*
 * Takes one RTP packet at a time apart and leaves the useful bytes at pkt->out. RTPUnpack checks
 * the fixed header, steps over the CSRC list, extension and padding, then picks a handler by
 * payload type and, for video, by stream type. The state counts the current packet's output in
 * frameLen, which becomes outLen only on success. What must outlive a packet (last sequence
 * number, marker, detected stream type) sits in the caller's RtpPacket, so the same record has to
 * be passed for each packet of a channel.
 */
#include "vdec/demux/rtp_unpack.h"

#include <cstring>
#include <new>

#include "venc/pack/byte_io.h"

using pack::RdBe16;
using pack::RdBe32;

namespace {

// Sequence number seq follows last in 16-bit arithmetic: 1 is the next one, 2 to
// 0x7FFF lie ahead (packets lost in between), anything else is old or repeated.
uint32_t SeqAhead(uint32_t last, uint32_t seq) { return static_cast<uint16_t>(seq - last); }

// Old or repeated numbers do not move lastSeq back: 0 after 65535 gives d = 1 and is taken, 99
// after 100 gives 0xFFFF and is ignored.
void TakeSeq(RtpPacket* pkt, uint32_t seq) {
  uint32_t d = SeqAhead(pkt->lastSeq, seq);
  if (!pkt->bSeqValid || (d >= 1 && d < 0x8000)) {
    pkt->lastSeq = seq;
    pkt->bSeqValid = 1;
  }
}

void LogFirstBytes(const DemuxLogSink& log, const uint8_t* p, uint32_t len) {
  uint8_t b[12] = {};
  std::memcpy(b, p, len < 12 ? len : 12);
  DemuxLogf(log, "RTP GetStreamType: %x %x %x %x %x %x %x %x %x %x %x %x \n", b[0], b[1], b[2],
            b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11]);
}

uint32_t KindOf(uint32_t streamType) {
  switch (streamType) {
    case STREAM_TYPE_VIDEO_H264: return RTP_KIND_H264;
    case STREAM_TYPE_VIDEO_MJPG: return RTP_KIND_MJPEG;
    case STREAM_TYPE_VIDEO_MPEG4: return RTP_KIND_MPEG4;
    default: return RTP_KIND_UNKNOWN;
  }
}

}  // namespace

int32_t RTP_UNPACK_GetMemSize(uint32_t* size) {
  if (size == nullptr) return kDemuxErrNull;
  *size = sizeof(RtpUnpackState);
  return kDemuxOk;
}

int32_t RTP_UNPACK_Create(const RtpUnpackParam* param, RtpUnpackState** handle) {
  // Placement new below needs memory of the right size and alignment, so both are checked first.
  if (param == nullptr || handle == nullptr || param->mem == nullptr ||
      param->memSize < sizeof(RtpUnpackState) ||
      reinterpret_cast<uintptr_t>(param->mem) % alignof(RtpUnpackState) != 0) {
    return kDemuxErrNull;
  }
  RtpUnpackState* s = new (param->mem) RtpUnpackState{};
  s->streamType = param->streamType;
  s->log = param->log;
  if (!JpegTablesInit(&s->jpeg)) return kDemuxErrNull;
  *handle = s;
  return kDemuxOk;
}

uint32_t RtpOutRoom(const RtpPacket* pkt) {
  if (pkt->outBase == nullptr) return pkt->outSize;
  if (pkt->out < pkt->outBase) return 0;
  uint64_t used = static_cast<uint64_t>(pkt->out - pkt->outBase);
  return used > pkt->outSize ? 0 : pkt->outSize - static_cast<uint32_t>(used);
}

int32_t RtpAppend(RtpPacket* pkt, RtpUnpackState* s, const uint8_t* data, uint32_t n) {
  uint32_t room = RtpOutRoom(pkt);
  // The first test keeps room - frameLen from wrapping, and comparing by subtraction avoids an
  // overflow of frameLen + n.
  if (s->frameLen > room || n > room - s->frameLen) return kDemuxErrMem;
  if (n != 0) std::memcpy(pkt->out + s->frameLen, data, n);
  s->frameLen += n;
  return kDemuxOk;
}

void GetStreamType(const uint8_t* p, uint32_t len, RtpUnpackState* s) {
  if (len < 4) {
    s->streamType = 0;
    return;
  }
  // A non-zero start is read as a NAL header. Types 25 to 27 and 29 to 31 leave the stream type
  // unknown; 24 (STAP-A) and 28 (FU-A) count as H.264.
  if (p[0] != 0 || p[1] != 0) {
    uint32_t nal = p[0] & 0x1F;
    if ((nal >= 25 && nal <= 27) || nal >= 29) {
      LogFirstBytes(s->log, p, len);
      s->streamType = 0;
    } else {
      s->streamType = STREAM_TYPE_VIDEO_H264;
    }
  } else if (p[2] == 1) {
    DemuxLogf(s->log, "GetStreamType:STREAM_TYPE_VIDEO_MPEG4 ");
    s->streamType = STREAM_TYPE_VIDEO_MPEG4;
  } else if (p[2] == 0 && p[3] == 0) {
    // Four zero bytes fit a JPEG header at fragment offset 0; 00 00 00 01 falls through to H.264
    // as a start code.
    DemuxLogf(s->log, "GetStreamType:STREAM_TYPE_VIDEO_MJPG ");
    s->streamType = STREAM_TYPE_VIDEO_MJPG;
  } else {
    DemuxLogf(s->log, "GetStreamType:STREAM_TYPE_VIDEO_H264 ");
    s->streamType = STREAM_TYPE_VIDEO_H264;
  }
}

int32_t RTP_UNPACK_process_stream(const uint8_t* p, uint32_t len, RtpPacket* pkt,
                                  RtpUnpackState* s) {
  if (RtpAppend(pkt, s, p, len) != kDemuxOk) {
    DemuxLogf(s->log,
              "RTP_UNPACK_process_stream frame_len = %d length = %d outBuf_size = %d \n",
              static_cast<int>(s->frameLen), static_cast<int>(len),
              static_cast<int>(pkt->outSize));
    return kDemuxErrMem;
  }
  return kDemuxOk;
}

int32_t RTPUnpack(uint32_t chan, RtpPacket* pkt, RtpUnpackState* s) {
  if (s == nullptr || pkt == nullptr || pkt->in == nullptr || pkt->out == nullptr) {
    return kDemuxErrNull;
  }
  const uint8_t* b = pkt->in;
  const uint32_t inLen = pkt->inLen;
  // This return comes before the record is reset, so its output fields still describe an earlier
  // packet.
  if (inLen < kRtpHeaderLen || inLen > kRtpMaxPacketLen) {
    DemuxLogf(s->log, "RTP demux inbuf_len err");
    return 0;
  }
  s->streamType = pkt->streamType;
  s->frameLen = 0;
  pkt->status = 0;
  pkt->outLen = 0;
  pkt->bPrivate = 0;
  pkt->bNalEnd = 0;
  pkt->bPrivDescFrame = 0;
  pkt->bMdBitmap = 0;
  pkt->bSmartDone = 0;
  if ((b[0] >> 6) != 2) {
    DemuxLogf(s->log, "RTPUnpack: version %d\n", b[0] >> 6);
    return 0;
  }
  // Saved before it is overwritten: gap check and type detection both ask whether the previous
  // packet ended a frame.
  const uint32_t prevMarker = pkt->marker;
  const uint32_t pt = b[1] & 0x7F;
  const uint32_t seq = RdBe16(b + 2);
  pkt->marker = b[1] >> 7;
  pkt->payloadType = pt;
  pkt->timestamp = RdBe32(b + 4);
  const bool video = pt == pkt->videoPt;

  uint32_t hdr = kRtpHeaderLen + 4 * (b[0] & 0x0F);  // CSRC list
  // Private packets carry their own block head where the extension would stand.
  if ((b[0] & 0x10) && pt != kRtpPrivatePt) {
    // The extension's second 16-bit word counts 32-bit words after its 4-byte head. With one CSRC
    // and one extension word the payload starts at 12 + 4 + 4 + 4 = 24.
    if (inLen >= hdr + 4) hdr += 4 + 4 * RdBe16(b + hdr + 2);
    if (inLen <= hdr) {
      pkt->marker = 1;
      // A packet without payload still uses up its number, which must not look lost later.
      if (video && pkt->bSeqValid && SeqAhead(pkt->lastSeq, seq) == 1) pkt->lastSeq = seq;
      return 0;
    }
  }
  uint32_t payloadLen = inLen > hdr ? inLen - hdr : 0;
  if ((b[0] & 0x20) && payloadLen != 0) {
    // The last byte counts the padding, itself included; a count above the payload length gives 0
    // and is refused below.
    uint32_t pad = b[inLen - 1];
    payloadLen = pad <= payloadLen ? payloadLen - pad : 0;
  }
  if (payloadLen == 0 || payloadLen >= inLen) {
    DemuxLogf(s->log, "RTPUnpack: payload_len=%d inbuf_len = %d \n",
              static_cast<int>(payloadLen), static_cast<int>(inLen));
    return 0;
  }
  const uint8_t* payload = b + hdr;

  if (pt == pkt->audioPt) {
    if (payloadLen > RtpOutRoom(pkt)) return kDemuxErrMem;
    std::memcpy(pkt->out, payload, payloadLen);
    pkt->outLen = payloadLen;
    return kDemuxOk;
  }

  int32_t res;
  if (video) {
    // A gap is reported only inside a frame, and must be worked out before TakeSeq moves lastSeq.
    if (pkt->bSeqValid && prevMarker == 0 && SeqAhead(pkt->lastSeq, seq) >= 2 &&
        SeqAhead(pkt->lastSeq, seq) < 0x8000) {
      pkt->status = static_cast<uint32_t>(kDemuxErrGap);
    } else {
      pkt->status = kDemuxOk;
    }
    TakeSeq(pkt, seq);
    // Only a packet after a marker starts a frame; the first bytes of a later fragment could look
    // like anything.
    if (prevMarker && s->streamType == 0) {
      GetStreamType(payload, payloadLen, s);
      pkt->streamType = s->streamType;
      pkt->videoKind = KindOf(s->streamType);
    }
    switch (s->streamType) {
      case STREAM_TYPE_VIDEO_H264:
        res = RTP_UNPACK_process_h264(payload, payloadLen, pkt, s);
        break;
      case STREAM_TYPE_VIDEO_MJPG:
        res = RTP_UNPACK_process_mjpeg(payload, payloadLen, pkt, s);
        break;
      case 0:
        res = 0;
        break;
      default:
        res = RTP_UNPACK_process_stream(payload, payloadLen, pkt, s);
        break;
    }
  } else if (pt == kRtpPrivatePt) {
    res = RTP_UNPACK_process_private(chan, payload, payloadLen, pkt, s);
  } else {
    // Other payload types succeed with no output and count as a frame end.
    pkt->marker = 1;
    res = kDemuxOk;
  }

  if (res == kDemuxOk) {
    pkt->outLen = s->frameLen;
    pkt->descValid = s->descInfo.valid;
    pkt->pDescInfo = s->descInfo.valid ? &s->descInfo : nullptr;
    s->word2 = 0;
  } else {
    // Clears only the state's copy; the next packet reloads it from pkt->streamType.
    s->streamType = 0;
  }
  s->frameLen = 0;
  return res;
}
