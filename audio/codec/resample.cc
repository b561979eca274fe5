#include "audio/codec/resample.h"

#include <cstring>

#include "audio/codec/resample_filters.h"

namespace {

constexpr LibResult kErrMode = 0x80000001;
constexpr LibResult kErrRate = 0x80000002;
constexpr LibResult kErrBuffers = 0x80000003;
constexpr LibResult kErrArg = 0x80000005;
constexpr LibResult kErrFrame = 0x80000006;
constexpr LibResult kErrHandle = 0x80000007;
constexpr LibResult kBuffering = 1;

constexpr int32_t kOne = 1 << 15;  // time: 15 fractional bits
constexpr uint32_t kHeaderBytes = 128;
constexpr uint32_t kMagic = 0x52534D50;

struct Resampler {
  uint32_t magic;
  ResampleParam p;
  int32_t step;       // time per output sample
  int32_t time;       // next output time, from the start of buf
  int32_t half;       // samples kept on each side of the frame
  int32_t fill;       // samples staged after the kept history
  int32_t capacity;   // samples of buf
  int32_t maxOut;     // output samples the caller's buffer takes
  int32_t scale;      // output scale of the filter
  int32_t tableStep;  // filter table step per input sample (32,768 unless down-sampling)
  const int16_t* imp;
  const int16_t* impD;
  int32_t entries;
  int16_t* buf;       // half samples of history, then the staged input
};
static_assert(sizeof(Resampler) <= kHeaderBytes);

// Samples of history kept on each side of the frame: the filter's reach.
uint32_t HalfLength(const ResampleParam& p) {
  if (p.mode == 0) return 10;
  if (p.outRate >= p.inRate) return 17;
  return static_cast<uint32_t>(7ull * p.inRate / p.outRate) + 10;
}

// The history of the memory request: both sides.
uint32_t HistoryWords(const ResampleParam& p) { return 2 * HalfLength(p); }

uint32_t BlockBytes(const ResampleParam& p) { return 2 * HistoryWords(p) + 6 * p.frameLen + kHeaderBytes; }

inline int16_t Sat(int64_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// One wing of the filter: samples x[0], x[dir], x[2 dir], ... at table phase
// `phase` (15 bits per input sample), at most `limit` samples.
int64_t Wing(const Resampler* r, const int16_t* x, int dir, int32_t phase, int32_t limit, bool interp) {
  int64_t ho = static_cast<int64_t>(phase) * r->tableStep >> 15;
  int64_t acc = 0;
  for (int32_t k = 0; k < limit; ++k, ho += r->tableStep, x += dir) {
    const int64_t idx = ho >> 7;
    if (idx >= r->entries) break;
    int32_t coef = r->imp[idx];
    if (interp) coef += (r->impD[idx] * static_cast<int32_t>(ho & 127)) >> 7;
    const int64_t prod = static_cast<int64_t>(coef) * *x;
    acc += (prod + (prod & 0x2000)) >> 14;
  }
  return acc;
}

int16_t Interpolate(const Resampler* r, int32_t t) {
  const int16_t* x = r->buf + (t >> 15);
  const int32_t f = t & (kOne - 1);
  if (r->p.mode == 0) return Sat((static_cast<int64_t>(x[0]) * (kOne - f) + static_cast<int64_t>(x[1]) * f + 16384) >> 15);
  const bool interp = r->p.mode == 2 || r->p.mode == 4;
  // The wings stop at the kept history, also where the filter is longer.
  const int64_t left = Wing(r, x, -1, f, r->half, interp);
  const int64_t right = Wing(r, x + 1, 1, kOne - f, r->half, interp);
  return Sat((((left + right) >> 2) * r->scale + 4096) >> 13);
}

}  // namespace

LibResult ZEV_Resample_GetMemSize(ResampleParam* param, CodecMemTab* memtab) {
  if (!param || !memtab) return kErrArg;
  if (param->mode > kResampleMaxMode) return kErrMode;
  // The sizes below divide by the rates.
  if (param->inRate == 0 || param->outRate == 0) return kErrRate;
  memtab->base = nullptr;
  memtab->size = BlockBytes(*param);
  memtab->alignment = 128;
  param->inFrameBytes = 2 * param->frameLen;
  param->outFrameBytes = 2 * (static_cast<uint32_t>(static_cast<uint64_t>(param->frameLen) * param->outRate /
                                                    param->inRate) + 10);
  return 0;
}

LibResult ZEV_Resample_Creat(const ResampleParam* param, CodecMemTab* memtab, void** handle) {
  if (!param || !memtab || !handle) return kErrArg;
  if (!memtab->base) return kErrBuffers;
  if (param->frameLen == 0) return kErrFrame;
  if (param->inRate == 0 || param->outRate == 0) return kErrRate;
  if (param->mode > kResampleMaxMode) return kErrMode;
  // The instance fills the whole request: a smaller block would be overrun.
  const uint32_t bytes = BlockBytes(*param);
  if (memtab->size < bytes || reinterpret_cast<uintptr_t>(memtab->base) % alignof(Resampler) != 0)
    return kErrBuffers;
  std::memset(memtab->base, 0, bytes);
  Resampler* r = static_cast<Resampler*>(memtab->base);
  r->magic = kMagic;
  r->p = *param;
  r->step = static_cast<int32_t>((static_cast<uint64_t>(kOne) * param->inRate + param->outRate / 2) / param->outRate);
  if (r->step < 1) r->step = 1;
  r->half = static_cast<int32_t>(HalfLength(*param));
  r->time = r->half * kOne;
  r->buf = reinterpret_cast<int16_t*>(static_cast<uint8_t*>(memtab->base) + kHeaderBytes);
  r->capacity = static_cast<int32_t>((bytes - kHeaderBytes) / 2);
  r->maxOut = static_cast<int32_t>(static_cast<uint64_t>(param->frameLen) * param->outRate / param->inRate) + 10;
  const bool large = param->mode >= 3;
  r->imp = large ? resample_filters::kLargeImp : resample_filters::kSmallImp;
  r->impD = large ? resample_filters::kLargeImpD : resample_filters::kSmallImpD;
  r->entries = large ? resample_filters::kLargeEntries : resample_filters::kSmallEntries;
  r->scale = large ? resample_filters::kLargeScale : resample_filters::kSmallScale;
  r->tableStep = kOne;
  if (param->outRate < param->inRate) {
    // Down-sampling stretches the filter to the output's band.
    r->scale = static_cast<int32_t>((static_cast<uint64_t>(r->scale) * param->outRate + param->inRate / 2) / param->inRate);
    r->tableStep = static_cast<int32_t>(256ull * param->outRate / param->inRate) * 128;
    if (r->tableStep < 128) r->tableStep = 128;
  }
  *handle = r;
  return 0;
}

LibResult ZEV_Resample_Process(void* handle, ResampleIo* io) {
  if (!handle) return kErrHandle;
  if (!io) return kErrArg;
  Resampler* r = static_cast<Resampler*>(handle);
  if (r->magic != kMagic || !r->buf) return kErrBuffers;
  const int32_t n = static_cast<int32_t>(r->p.frameLen);
  if (n == 0) return kErrFrame;
  if (!io->out) {
    io->outCount = 0;
    return kErrBuffers;
  }
  if (!io->in) return kErrArg;
  // Staged input after the kept history; the frame always fits (3 frames + 2 halves).
  std::memcpy(r->buf + r->half + r->fill, io->in, static_cast<size_t>(n) * 2);
  r->fill += n;
  if (r->fill < n + r->half) return kBuffering;
  const int32_t end = (r->half + n) * kOne;
  int32_t count = 0;
  for (; r->time < end && count < r->maxOut; r->time += r->step) io->out[count++] = Interpolate(r, r->time);
  // Keep the last `half` consumed samples as history for the next frame.
  std::memmove(r->buf, r->buf + n, static_cast<size_t>(r->half + r->fill - n) * 2);
  r->fill -= n;
  r->time -= n * kOne;
  io->outCount = static_cast<uint32_t>(count);
  return 0;
}

uint32_t ZEV_Resample_GetVersion() { return LibVersionWord(2, 3, 0, 2011, 8, 17); }
