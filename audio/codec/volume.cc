/*
 * Scales 16-bit mono samples by a gain held in hundredths, with its state in a small memory block
 * that the caller supplies. The caller asks for the block size, creates the state in its own
 * memory and may then set a volume, which changes only the target gain. A frame is cut into
 * 128-sample blocks; a block moves the ramp gain at most one step towards the target, then applies
 * less if its own peak would overflow. The gain carries over between frames, so one handle serves
 * one stream, in order.
 */
#include "audio/codec/volume.h"

#include <cstring>

// Whole hundredths make low neighbours equal: volumes 1 and 2 both give 10. Callers must check the
// volume before indexing, as the table has no entry for 0.
const int16_t IAD_VOLCTRL_GAIN[100] = {
    10,  10,  11,  12,  12,  13,  13,  14,  15,  15,  16,  17,  18,  19,  19,  20,  21,  22,  23,  25,
    26,  27,  28,  30,  31,  33,  34,  36,  38,  39,  41,  43,  45,  47,  50,  52,  54,  57,  60,  63,
    66,  69,  72,  75,  79,  83,  87,  91,  95,  100, 104, 109, 114, 120, 125, 131, 138, 144, 151, 158,
    165, 173, 181, 190, 199, 208, 218, 229, 239, 251, 263, 275, 288, 301, 316, 331, 346, 363, 380, 398,
    416, 436, 457, 478, 501, 524, 549, 575, 602, 630, 660, 691, 724, 758, 794, 831, 870, 912, 954, 1000,
};

namespace {

constexpr LibResult kErrSize = 0x80000001;
constexpr LibResult kErrNull = 0x80000002;
constexpr LibResult kErrValue = 0x80000003;
constexpr LibResult kErrParam = 0x8000001D;

constexpr int32_t kBlock = 128;
constexpr int32_t kMaxRampFrame = 1152;
constexpr int32_t kMinGain = 10;
constexpr int32_t kMaxGain = 1000;
constexpr int32_t kFullScale = 3276700;  // 32,767 in hundredths

// The instance; the rate is unsigned 32-bit so that 48,000 fits.
struct Volume {
  uint32_t sampleRate;
  int16_t curGain, targetGain, volume, rampGain, prevRampGain;
  int16_t stepSize, step, changing, stepCount, blockLen;
};
// Covers the bare struct only; bytes lost to alignment are checked at run time in StateOf.
static_assert(sizeof(Volume) <= kVolumeMemSize);

bool ParamsOk(const VolumeParam& p) {
  return p.channels == 1 && p.bitsPerSample == 16 && p.samplesPerFrame >= 80 && p.samplesPerFrame <= 4096 &&
         p.sampleRate >= 8000 && p.sampleRate <= 48000;
}

// Lays the state 16-byte aligned into the block; null when it does not fit.
Volume* StateOf(void* base, uint32_t size) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(base);
  const uintptr_t aligned = (p + 15) & ~static_cast<uintptr_t>(15);
  // The 24-byte state leaves room for 8 bytes of padding in a 32-byte block. A base 4 bytes past a
  // 16-byte boundary needs 12, and 12 + 24 exceeds 32.
  if (aligned + sizeof(Volume) > p + size) return nullptr;
  return reinterpret_cast<Volume*>(aligned);
}

inline int16_t Sat(int32_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

void ProcessBlock(Volume* s, const int16_t* in, int16_t* out, int32_t n) {
  int32_t d;
  if (s->prevRampGain < s->targetGain) {
    s->step = s->stepSize;
    // Whole steps left to go: 100 to 251 climbs by 3 up to 250, where 1 / 3 is 0 and the ramp
    // rests instead of swinging around the target.
    d = (s->targetGain - s->curGain) / s->stepSize;
  } else {
    s->step = static_cast<int16_t>(-s->stepSize);
    d = (s->curGain - s->targetGain) / s->stepSize;
  }
  int32_t ramp = s->rampGain;
  if (d > 0) ramp += s->step;
  ramp = ramp > kMaxGain ? kMaxGain : ramp < kMinGain ? kMinGain : ramp;
  s->rampGain = static_cast<int16_t>(ramp);

  int32_t peak = 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t a = in[k] < 0 ? -in[k] : in[k];
    if (a > peak) peak = a;
  }
  // A silent block has no peak to divide by and takes the maximum. The limit is never below 99,
  // reached at a peak of 32,768.
  int32_t limit = peak ? kFullScale / peak : kMaxGain;
  if (limit > kMaxGain) limit = kMaxGain;
  const int32_t goal = ramp < limit ? ramp : limit;

  const int32_t cur = s->curGain;
  int32_t gain = cur;
  for (int32_t k = 0; k < n; ++k) {
    // Spreads the change over five samples to avoid a jump: 100 to 103 gives 100, 100, 101, 101,
    // 102, 103.
    gain = cur + (goal - cur) * (k < 5 ? k : 5) / 5;
    // Saturation still matters in the first five samples, where the gain may be above the block's
    // limit.
    out[k] = Sat(in[k] * gain / 100);
  }
  s->curGain = static_cast<int16_t>(gain);
  s->prevRampGain = s->rampGain;
}

// The {1, volume} record of key 2, read from or written to an unaligned buffer.
bool VolumeRecordOk(uint32_t key, uint32_t length) { return key == kVolumeKeyVolume && length == 8; }

}  // namespace

LibResult ZEVVA_GetMemSize(const VolumeParam* param, MemTab* memtab) {
  if (!param || !memtab) return kErrNull;
  if (!ParamsOk(*param)) return kErrParam;
  memtab->size = kVolumeMemSize;
  memtab->alignment = 128;
  memtab->base = nullptr;
  return kLibOk;
}

LibResult ZEVVA_Create(const VolumeParam* param, MemTab* memtab, void** handle) {
  if (!param || !memtab || !memtab->base || !handle) return kErrNull;
  if (!ParamsOk(*param)) return kErrParam;
  if (memtab->size != kVolumeMemSize) return kErrSize;
  Volume* s = StateOf(memtab->base, memtab->size);
  if (!s) return kErrSize;
  // Runs after the checks, so a refused block keeps its contents. The handle points into this
  // block, which must outlive it.
  std::memset(memtab->base, 0, memtab->size);
  s->sampleRate = param->sampleRate;
  s->volume = 50;
  s->targetGain = s->curGain = s->rampGain = s->prevRampGain = IAD_VOLCTRL_GAIN[49];
  s->stepSize = 3;
  s->step = 3;
  s->blockLen = kBlock;
  *handle = s;
  return kLibOk;
}

LibResult ZEVVA_SetCongfig(void* handle, uint32_t key, const void* buffer, uint32_t length) {
  if (!handle || !buffer) return kErrNull;
  if (!VolumeRecordOk(key, length)) return kErrValue;
  uint32_t rec[2];
  std::memcpy(rec, buffer, sizeof rec);
  if (rec[0] != 1 || rec[1] < 1 || rec[1] > 100) return kErrValue;
  Volume* s = static_cast<Volume*>(handle);
  s->volume = static_cast<int16_t>(rec[1]);
  s->targetGain = IAD_VOLCTRL_GAIN[rec[1] - 1];
  return kLibOk;
}

LibResult ZEVVA_GetConfig(void* handle, uint32_t key, void* buffer, uint32_t length) {
  if (!handle || !buffer) return kErrNull;
  if (key == kVolumeKeyVersion && length == 4) {
    const uint32_t v = ZEVVA_GetVersion();
    std::memcpy(buffer, &v, sizeof v);
    return kLibOk;
  }
  if (!VolumeRecordOk(key, length)) return kErrValue;
  uint32_t rec[2];
  std::memcpy(rec, buffer, sizeof rec);
  if (rec[0] != 1) return kErrValue;
  rec[1] = static_cast<uint32_t>(static_cast<Volume*>(handle)->volume);
  std::memcpy(buffer, rec, sizeof rec);
  return kLibOk;
}

LibResult ZEVVA_Process(void* handle, const VolumeParam* param, uint32_t, uint32_t, int16_t* output,
                        uint32_t outBytes) {
  if (!handle || !param || !param->input || !output) return kErrNull;
  const uint32_t n = param->samplesPerFrame;
  if (n < 80 || n > 4096) return kErrParam;
  if (outBytes < 2 * n) return kErrSize;
  // Clearing comes before the 128..1,152 check, so a frame of 100 samples fails but leaves
  // silence. It also means output must not overlap the input, which is read afterwards.
  std::memset(output, 0, 2 * n);
  if (n < static_cast<uint32_t>(kBlock) || n > static_cast<uint32_t>(kMaxRampFrame)) return kErrValue;
  Volume* s = static_cast<Volume*>(handle);
  for (uint32_t done = 0; done < n; done += kBlock) {
    const uint32_t len = n - done < static_cast<uint32_t>(kBlock) ? n - done : kBlock;
    ProcessBlock(s, param->input + done, output + done, static_cast<int32_t>(len));
  }
  return kLibOk;
}

uint32_t ZEVVA_GetVersion() { return LibVersionWord(1, 0, 0, 2013, 5, 27); }
