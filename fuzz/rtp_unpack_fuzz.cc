// The camera's RTP path: prefix search over a ring fed in pieces, then RTPUnpack with
// the private buffers in place, for each video stream type.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "vdec/demux/ipc_prefix.h"
#include "vdec/demux/rtp_unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  static const uint32_t kTypes[4] = {0, STREAM_TYPE_VIDEO_H264, STREAM_TYPE_VIDEO_MJPG,
                                     STREAM_TYPE_VIDEO_MPEG4};
  // Byte 6 sets the whole configuration: bits 0-1 the stream type, bit 2 the video payload type,
  // bit 3 the output size, bit 7 the main-stream flag. 0x8D gives H264, 26, 600 and 1.
  const uint32_t streamType = kTypes[data[6] & 3];
  fuzzin::Layout l = fuzzin::Split(data, size, kRtpMaxPacketLen);
  std::vector<uint8_t> stateMem(sizeof(RtpUnpackState));
  RtpUnpackParam param{static_cast<uint32_t>(stateMem.size()), streamType, stateMem.data(), {}};
  RtpUnpackState* s;
  if (RTP_UNPACK_Create(&param, &s) != kDemuxOk) return 0;
  std::vector<uint8_t> out(kRtpOutBufSize), smart(kRtpSmartBufSize), priv(kRtpPrivBufSize);
  uint8_t md[kRtpMdBufSize];
  RtpPacket pkt{};
  pkt.streamType = streamType;
  pkt.videoPt = data[6] & 4 ? 26 : 96;
  pkt.audioPt = 8;
  pkt.outBase = out.data();
  pkt.outSize = (data[6] & 8) ? 600 : kRtpOutBufSize;
  pkt.smartBuf = smart.data();
  pkt.privBuf = priv.data();
  pkt.mdBuf = md;
  pkt.bMainStream = data[6] >> 7;
  fuzzin::Run(l, [&](DemuxInput& in) {
    for (int i = 0; i < 1000; ++i) {
      int32_t len = RTPUnPack_search_StartCode(&in, 1);
      // A negative length, or one beyond what the ring holds, ends this round without the skip
      // below, leaving the rest to a later call.
      if (len < 0 || DemuxRingUpdateAvail(&in) < static_cast<uint32_t>(len)) return;
      const uint8_t* p = DemuxRingContig(&in, 0, static_cast<uint32_t>(len));
      if (p == nullptr) return;
      pkt.in = p;
      pkt.inLen = static_cast<uint32_t>(len);
      // Set back for each packet, so that its output starts at the base again and not behind the
      // previous one.
      pkt.out = pkt.outBase;
      if (RTPUnpack(0, &pkt, s) == kDemuxOk) fuzzin::Touch(pkt.out, pkt.outLen);
      // Skipped even when RTPUnpack refuses the packet, so the loop moves on; it comes last
      // because pkt.in points at these bytes.
      DemuxRingSkip(&in, static_cast<uint32_t>(len));
    }
  });
  return 0;
}
