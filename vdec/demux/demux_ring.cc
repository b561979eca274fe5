/*
 * Does the wrap-around arithmetic for reading the ring. Reads are bounded by ringAvail, so it must
 * be refreshed after ringWrite changes, and the ring must be valid first because one subtraction
 * is all that wraps an offset.
 */
#include "vdec/demux/demux_ring.h"

#include <cstring>

bool DemuxRingValid(const DemuxInput* in) {
  return in != nullptr && in->ringBuf != nullptr && in->ringSize != 0 &&
         in->ringSize <= kDemuxRingMaxSize && in->ringRead < in->ringSize &&
         in->ringWrite < in->ringSize;
}

uint32_t DemuxRingUpdateAvail(DemuxInput* in) {
  in->ringAvail = in->ringWrite >= in->ringRead ? in->ringWrite - in->ringRead
                                                : in->ringWrite + in->ringSize - in->ringRead;
  return in->ringAvail;
}

static bool Waiting(const DemuxInput* in, uint32_t off, uint32_t n) {
  // Subtracting instead of adding off and n keeps a huge n from overflowing past the check.
  return off <= in->ringAvail && n <= in->ringAvail - off;
}

bool DemuxRingSpans(const DemuxInput* in, uint32_t off, uint32_t n, DemuxSpan* out) {
  if (!Waiting(in, off, n)) return false;
  uint32_t p = DemuxRingPos(in, off);
  uint32_t first = in->ringSize - p;
  if (first > n) first = n;
  out->data[0] = in->ringBuf + p;
  out->len[0] = first;
  out->data[1] = in->ringBuf;
  out->len[1] = n - first;
  return true;
}

bool DemuxRingCopy(const DemuxInput* in, uint32_t off, uint32_t n, uint8_t* dst) {
  DemuxSpan s;
  if (!DemuxRingSpans(in, off, n, &s)) return false;
  if (s.len[0] != 0) std::memcpy(dst, s.data[0], s.len[0]);
  if (s.len[1] != 0) std::memcpy(dst + s.len[0], s.data[1], s.len[1]);
  return true;
}

const uint8_t* DemuxRingContig(DemuxInput* in, uint32_t off, uint32_t n) {
  DemuxSpan s;
  if (!DemuxRingSpans(in, off, n, &s)) return nullptr;
  if (s.len[1] != 0) {
    if (s.len[1] > in->ringSpare) return nullptr;
    // With ringSize 100, read offset 90 and n 30, ten bytes stay in place and twenty are copied to
    // offset 100. The next wrapped call overwrites them.
    std::memcpy(in->ringBuf + in->ringSize, s.data[1], s.len[1]);
  }
  return s.data[0];
}

void DemuxRingSkip(DemuxInput* in, uint32_t n) {
  if (n > in->ringAvail) n = in->ringAvail;
  in->ringRead = DemuxRingPos(in, n);
  in->ringAvail -= n;
}
