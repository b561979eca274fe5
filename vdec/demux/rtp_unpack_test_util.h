// Test helpers: an RTP unpacker with its packet record, and RTP packets built by hand.
#pragma once

#include <cstdint>
#include <vector>

#include "vdec/demux/demux_test_util.h"
#include "vdec/demux/ipc_prefix.h"
#include "vdec/demux/rtp_fetch.h"
#include "vdec/demux/rtp_unpack.h"

namespace demuxtest {

struct Unpacker {
  std::vector<uint8_t> stateMem = std::vector<uint8_t>(sizeof(RtpUnpackState) + 16);
  RtpUnpackState* s = nullptr;
  RtpPacket pkt{};
  std::vector<uint8_t> out = std::vector<uint8_t>(kRtpOutBufSize);
  LogLines log;

  explicit Unpacker(uint32_t streamType = STREAM_TYPE_VIDEO_H264, uint32_t videoPt = 96,
                    uint32_t audioPt = 8) {
    RtpUnpackParam p{};
    uint32_t size = 0;
    RTP_UNPACK_GetMemSize(&size);
    p.memSize = size;
    p.streamType = streamType;
    p.mem = stateMem.data();
    p.log = log.Sink();
    RTP_UNPACK_Create(&p, &s);
    pkt.streamType = streamType;
    pkt.videoPt = videoPt;
    pkt.audioPt = audioPt;
    pkt.extraPt = 255;
    pkt.marker = 1;  // the first packet starts a frame
    pkt.outBase = out.data();
    pkt.outSize = kRtpOutBufSize;
  }
  int32_t Run(const uint8_t* data, uint32_t len) {
    pkt.in = data;
    pkt.inLen = len;
    pkt.out = pkt.outBase;
    return RTPUnpack(0, &pkt, s);
  }
  int32_t Run(const std::vector<uint8_t>& p) { return Run(p.data(), static_cast<uint32_t>(p.size())); }
  std::vector<uint8_t> Out() const { return {pkt.out, pkt.out + pkt.outLen}; }
};

inline std::vector<uint8_t> RtpPacketOf(uint32_t pt, uint32_t seq, bool marker, uint32_t ts,
                                        const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> v = {0x80,
                            static_cast<uint8_t>((marker ? 0x80 : 0) | pt),
                            static_cast<uint8_t>(seq >> 8),
                            static_cast<uint8_t>(seq),
                            static_cast<uint8_t>(ts >> 24),
                            static_cast<uint8_t>(ts >> 16),
                            static_cast<uint8_t>(ts >> 8),
                            static_cast<uint8_t>(ts),
                            0x55, 0x66, 0x77, 0x88};
  v.insert(v.end(), payload.begin(), payload.end());
  return v;
}

// The camera packet loop: the packet search, the fetch-ahead (unless turned off), and
// RTPUnpack on each whole packet where it lies in the ring; take(result) sees the
// packet record after each one. Returns when no whole packet waits; `pending` keeps the
// length of a packet found whose bytes are not all written yet.
template <class Take>
void RunPackets(DemuxInput* in, Unpacker& u, int32_t& pending, Take&& take,
                bool fetchAhead = true) {
  for (;;) {
    if (pending < 0) {
      pending = RTPUnPack_search_StartCode(in, 1, u.log.Sink());
      if (pending < 0) return;
    }
    const auto len = static_cast<uint32_t>(pending);
    if (DemuxRingUpdateAvail(in) < len) return;
    if (fetchAhead) RtpFetchAhead(in, len);
    const uint8_t* p = DemuxRingContig(in, 0, len);
    const int32_t res = p != nullptr ? u.Run(p, len) : kDemuxErrNull;
    DemuxRingSkip(in, len);
    pending = -1;
    take(res);
  }
}

// Packets behind a 4-byte big-endian length (as the packer writes them) with the
// camera's short prefix 03 00 LL LL in its place.
inline std::vector<uint8_t> CameraPrefixed(std::vector<uint8_t> s) {
  for (size_t p = 0; p + 4 <= s.size();) {
    const size_t len = static_cast<size_t>(s[p + 2]) << 8 | s[p + 3];
    s[p] = 0x03;
    s[p + 1] = 0x00;
    p += 4 + len;
  }
  return s;
}

}  // namespace demuxtest
