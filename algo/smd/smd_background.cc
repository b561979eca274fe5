/*
 * Turns a grey frame into a log-contrast picture and keeps two per-pixel background models, one on
 * the grey values and one on that picture, each giving a 0/1 foreground mask. SmdBuildTables has
 * to run before SmdConvert, whose output must be in logpic before SmdUpdateModels reads it. Means
 * and variances are fixed point with 7 fraction bits. bg->n is only read here and selects
 * first-frame setup, warm-up or normal steps.
 */
#include "algo/smd/smd_background.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// In 1/128 units: 18432 is a variance of 144 and 512 is 4, so with k = 16 a difference of up to 7
// grey levels is background even at the floor.
constexpr int32_t kVarMax = 18432;
constexpr int32_t kVarMin = 512;
constexpr uint16_t kAgeLimit = 750;
constexpr int32_t kOffset = 700;

struct ModelStep {
  int32_t k;
  uint16_t age;
  int32_t factor;
  bool keep_var;  // update means and ages only on background pixels
};

// One model over one plane; returns the number of foreground pixels. The choices are
// masks, not branches, so that the compiler runs the loop in vector lanes.
template <bool kKeepVar>
uint32_t UpdateModelLoop(const SmdModel& md, const uint8_t* __restrict in,
                         uint8_t* __restrict mask, int count, const ModelStep& st) {
  int16_t* __restrict mm = md.m;
  int16_t* __restrict vv = md.v;
  uint16_t* __restrict gg = md.g;
  const int32_t k = st.k, factor = st.factor, age = st.age;
  uint32_t fg = 0;
  for (int i = 0; i < count; ++i) {
    const int32_t p = in[i];
    const int32_t m = mm[i], v = vv[i];
    const int32_t d = p - (m >> 7);
    const int32_t g = (gg[i] + age) & 0xFFFF;
    const int32_t var = v >> 7;
    const int32_t is_bg = -static_cast<int32_t>(d * d < k * var);  // all ones: background
    const int32_t reset = ~is_bg & -static_cast<int32_t>(g > kAgeLimit);
    const int32_t keep = ~is_bg & ~reset;
    const int32_t nv =
        kKeepVar ? v : std::min(std::max(v + factor * (d * d - var), kVarMin), kVarMax);
    // Adding whole levels to a mean in 1/128 units moves it 1/128 of the way. A reset pixel
    // restarts at p, but its mask still says foreground in this frame.
    mm[i] = static_cast<int16_t>(((m + d) & is_bg) | ((p * 128) & reset) | (m & keep));
    vv[i] = static_cast<int16_t>((nv & is_bg) | (kVarMax & reset) | (v & keep));
    gg[i] = static_cast<uint16_t>(g & keep);
    mask[i] = static_cast<uint8_t>(~is_bg & 1);
    fg += static_cast<uint32_t>(~is_bg & 1);
  }
  return fg;
}

uint32_t UpdateModel(const SmdModel& md, const uint8_t* in, uint8_t* mask, int count,
                     const ModelStep& st) {
  return st.keep_var ? UpdateModelLoop<true>(md, in, mask, count, st)
                     : UpdateModelLoop<false>(md, in, mask, count, st);
}

void InitModel(const SmdModel& md, const uint8_t* in, int count) {
  for (int i = 0; i < count; ++i) {
    md.m[i] = static_cast<int16_t>(in[i] * 128);
    md.v[i] = kVarMax;
    md.g[i] = 0;
  }
}

}  // namespace

void SmdBuildTables(SmdBackground* bg, int32_t gain, int32_t scale) {
  for (int i = 0; i < 256; ++i) {
    const auto lg = static_cast<int32_t>(std::log(static_cast<double>(i + 1)) * gain);
    bg->ta[i] = scale * (lg + kOffset) * 64;
    bg->tb[i] = scale * lg * 64;
  }
}

void SmdConvert(const SmdBackground* bg, const uint8_t* grey, int w, int h, uint8_t* out) {
  std::memset(out, 0, static_cast<size_t>(w) * h);
  if (w < 5 || h < 5) return;
  // Column sums of the five rows around y, moved down one row at a time.
  int32_t col[256];
  for (int x = 0; x < w; ++x) {
    int32_t s = 0;
    for (int dy = 0; dy < 5; ++dy) s += grey[dy * w + x];
    col[x] = s;
  }
  for (int y = 2; y < h - 2; ++y) {
    if (y > 2)
      for (int x = 0; x < w; ++x) col[x] += grey[(y + 2) * w + x] - grey[(y - 3) * w + x];
    int32_t sum = col[0] + col[1] + col[2] + col[3] + col[4];
    const uint8_t* row = grey + y * w;
    uint8_t* o = out + y * w;
    for (int x = 2; x < w - 2; ++x) {
      if (x > 2) sum += col[x + 2] - col[x - 3];
      // 2622 / 65536 is just over 1/25: a window of 123s sums to 3075 and gives 123 again.
      const int32_t m = ((sum * 2622) >> 16) & 0xFF;
      const int32_t v = bg->ta[row[x]] - bg->tb[m];
      o[x] = v < 0 ? 0 : (v >= 0x1000000 ? 255 : static_cast<uint8_t>((v >> 16) & 0xFF));
    }
  }
}

void SmdUpdateModels(SmdBackground* bg, const SmdSettings& s, const uint8_t* grey, int w,
                     int h) {
  const int count = w * h;
  if (bg->n == 0) {
    InitModel(bg->raw, grey, count);
    InitModel(bg->logm, bg->logpic, count);
  }
  const bool warm = bg->n < kSmdWarmupFrames;
  // The step shrinks with n but exceeds kAgeLimit up to n = 86 (65535 / 87 = 753); that far into
  // warm-up, one foreground frame resets a pixel.
  const auto age = static_cast<uint16_t>(warm ? 65535 / (bg->n + 1) : s.age_step);
  const int32_t factor = warm ? 16 : s.var_factor;
  bg->raw_count = UpdateModel(bg->raw, grey, bg->raw_mask, count, {s.k, age, factor, false});
  // With this pair the second model's variance is frozen on background pixels after warm-up; a
  // reset still sets it to kVarMax.
  const bool keep = !warm && s.age_step == 4 && s.var_factor == 1;
  UpdateModel(bg->logm, bg->logpic, bg->log_mask, count,
              {SmdLogThreshold(s.k), age, factor, keep});
}
