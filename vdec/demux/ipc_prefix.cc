/*
 * Scans the camera input ring byte by byte for a length prefix and leaves the read offset on the
 * packet behind it. A candidate must pass the length limits and, when enough bytes have arrived,
 * the check of what follows the packet. A failed candidate costs one byte only, so a real prefix
 * inside a false one is still found. The caller has to consume the packet before it searches
 * again.
 */
#include "vdec/demux/ipc_prefix.h"

namespace {

constexpr uint32_t kLongPrefix = 8;
constexpr uint32_t kShortPrefix = 4;
constexpr uint32_t kMinPacket = 12;  // an RTP fixed header

bool LongAt(const DemuxInput* in, uint32_t i) {
  return DemuxRingAt(in, i) == 0x88 && DemuxRingAt(in, i + 1) == 0x77 &&
         DemuxRingAt(in, i + 2) == 0x66 && DemuxRingAt(in, i + 3) == 0x55;
}
bool ShortAt(const DemuxInput* in, uint32_t i) {
  return DemuxRingAt(in, i) == 0x03 && DemuxRingAt(in, i + 1) == 0x00;
}
uint32_t LenAt(const DemuxInput* in, uint32_t i) {
  return static_cast<uint32_t>(DemuxRingAt(in, i)) << 8 | DemuxRingAt(in, i + 1);
}

// What follows a packet that ends `next` bytes behind the read offset: another prefix,
// or a padding zero at a ring offset that is not a multiple of 4.
bool FollowedWell(const DemuxInput* in, uint32_t next) {
  // The caller makes sure that more than 8 bytes lie behind next, so this cannot wrap.
  uint32_t behind = in->ringAvail - next;
  if (behind >= 4 && LongAt(in, next)) return true;
  if (behind >= 2 && ShortAt(in, next)) return true;
  return DemuxRingAt(in, next) == 0 && DemuxRingPos(in, next) % 4 != 0;
}

}  // namespace

int32_t RTPUnPack_search_StartCode(DemuxInput* in, uint32_t searchMin, const DemuxLogSink& log) {
  if (!DemuxRingValid(in)) return -1;
  const uint32_t avail = DemuxRingUpdateAvail(in);
  if (avail < searchMin || avail <= kLongPrefix) return -1;
  // The last 8 bytes are not tried as a start, so a whole long prefix is readable at every
  // position and one that is still arriving stays in the ring.
  const uint32_t positions = avail - kLongPrefix;
  for (uint32_t i = 0; i < positions; ++i) {
    uint32_t prefix, len;
    const bool isLong = LongAt(in, i);
    if (isLong) {
      if (!ShortAt(in, i + 4)) {
        DemuxLogf(log, "search rtp packet failed %d %d\n", DemuxRingAt(in, i + 4),
                  DemuxRingAt(in, i + 5));
        continue;
      }
      len = LenAt(in, i + 6);
      if (len > kIpcPrefixMaxLen) {
        DemuxLogf(log, "search 88 77 66 55 03 00,Rtp demux invalid packet len %d\n",
                  static_cast<int>(len));
        continue;
      }
      prefix = kLongPrefix;
    } else if (ShortAt(in, i)) {
      len = LenAt(in, i + 2);
      if (len > kIpcPrefixMaxLen) {
        DemuxLogf(log, "Rtp demux invalid packet len %d\n", static_cast<int>(len));
        continue;
      }
      prefix = kShortPrefix;
    } else {
      continue;
    }
    if (len < kMinPacket) continue;  // no RTP packet is that short
    const uint32_t start = i + prefix;
    // With more than 8 bytes behind the packet, they must begin the next one.
    if (avail - start > len + 8 && !FollowedWell(in, start + len)) {
      uint32_t n = start + len;
      DemuxLogf(log, "%srtp demux sync lost!%x %x %x %x\n",
                isLong ? "search 88 77 66 55 03 00," : "", DemuxRingAt(in, n),
                DemuxRingAt(in, n + 1), DemuxRingAt(in, n + 2), DemuxRingAt(in, n + 3));
      continue;
    }
    DemuxRingSkip(in, start);
    return static_cast<int32_t>(len);
  }
  DemuxLogf(log, "chan = %d rtpUnpack search start code skip %d bytes\n",
            static_cast<int>(in->chan), static_cast<int>(positions));
  DemuxRingSkip(in, positions);
  return -1;
}
