#include "vdec/demux/rtp_fetch.h"

namespace {

constexpr uint32_t kLine = 64;       // cache line
constexpr uint32_t kLongPrefix = 8;  // the longest camera prefix before a packet

}  // namespace

// The prefetch loops stay in this function: GCC finds a helper made only of prefetches
// free of side effects and drops the calls to it.
void RtpFetchAhead(const DemuxInput* in, uint32_t len) {
  if (!DemuxRingValid(in) || in->ringAvail <= kRtpFetchAhead) return;
  const uint32_t waiting = in->ringAvail - kRtpFetchAhead;
  const uint32_t want = len < waiting && waiting - len > kLongPrefix ? len + kLongPrefix : waiting;
  DemuxSpan s;
  if (!DemuxRingSpans(in, kRtpFetchAhead, want, &s)) return;
  for (int i = 0; i < 2; ++i) {
    if (s.len[i] == 0) continue;
    const uint8_t* p = s.data[i];
    for (uint32_t o = 0; o < s.len[i]; o += kLine) __builtin_prefetch(p + o);
    __builtin_prefetch(p + s.len[i] - 1);  // the last line, when p does not start one
  }
}
