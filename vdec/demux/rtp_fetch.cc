#include "vdec/demux/rtp_fetch.h"

namespace {

constexpr uint32_t kLine = 64;        // cache line
constexpr uint32_t kLongPrefix = 8;   // the longest camera prefix before a packet

void FetchRange(const uint8_t* p, uint32_t n) {
  if (n == 0) return;
  for (uint32_t o = 0; o < n; o += kLine) __builtin_prefetch(p + o);
  __builtin_prefetch(p + n - 1);  // the last line, when p does not start one
}

}  // namespace

void RtpFetchAhead(const DemuxInput* in, uint32_t len) {
  if (!DemuxRingValid(in) || in->ringAvail <= kRtpFetchAhead) return;
  const uint32_t waiting = in->ringAvail - kRtpFetchAhead;
  const uint32_t want = len < waiting && waiting - len > kLongPrefix ? len + kLongPrefix : waiting;
  DemuxSpan s;
  if (!DemuxRingSpans(in, kRtpFetchAhead, want, &s)) return;
  FetchRange(s.data[0], s.len[0]);
  FetchRange(s.data[1], s.len[1]);
}
