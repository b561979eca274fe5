#include "algo/smd/smd_background.h"

#include <cmath>
#include <cstring>

namespace {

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

// One model over one plane; returns the number of foreground pixels.
uint32_t UpdateModel(SmdModelPixel* model, const uint8_t* in, uint8_t* mask, int count,
                     const ModelStep& st) {
  uint32_t fg = 0;
  for (int i = 0; i < count; ++i) {
    SmdModelPixel& px = model[i];
    const int32_t p = in[i];
    const int32_t d = p - (px.m >> 7);
    px.g = static_cast<uint16_t>(px.g + st.age);
    const int32_t var = px.v >> 7;
    if (d * d < st.k * var) {
      if (!st.keep_var) {
        int32_t v = px.v + st.factor * (d * d - var);
        v = v < kVarMin ? kVarMin : (v > kVarMax ? kVarMax : v);
        px.v = static_cast<int16_t>(v);
      }
      px.m = static_cast<int16_t>(px.m + d);
      px.g = 0;
      mask[i] = 0;
    } else {
      mask[i] = 1;
      ++fg;
      if (px.g > kAgeLimit) {
        px.m = static_cast<int16_t>(p * 128);
        px.v = kVarMax;
        px.g = 0;
      }
    }
  }
  return fg;
}

void InitModel(SmdModelPixel* model, const uint8_t* in, int count) {
  for (int i = 0; i < count; ++i) model[i] = {static_cast<int16_t>(in[i] * 128), kVarMax, 0};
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
  for (int y = 2; y < h - 2; ++y) {
    // Column sums of the five rows around y, slid along the row.
    int32_t col[256 + 4];
    for (int x = 0; x < w; ++x) {
      int32_t s = 0;
      for (int dy = -2; dy <= 2; ++dy) s += grey[(y + dy) * w + x];
      col[x] = s;
    }
    int32_t sum = col[0] + col[1] + col[2] + col[3] + col[4];
    for (int x = 2; x < w - 2; ++x) {
      if (x > 2) sum += col[x + 2] - col[x - 3];
      const int32_t m = ((sum * 2622) >> 16) & 0xFF;
      const int32_t v = bg->ta[grey[y * w + x]] - bg->tb[m];
      out[y * w + x] = v < 0 ? 0 : (v >= 0x1000000 ? 255 : static_cast<uint8_t>((v >> 16) & 0xFF));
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
  const auto age = static_cast<uint16_t>(warm ? 65535 / (bg->n + 1) : s.age_step);
  const int32_t factor = warm ? 16 : s.var_factor;
  bg->raw_count = UpdateModel(bg->raw, grey, bg->raw_mask, count, {s.k, age, factor, false});
  const bool keep = !warm && s.age_step == 4 && s.var_factor == 1;
  UpdateModel(bg->logm, bg->logpic, bg->log_mask, count,
              {SmdLogThreshold(s.k), age, factor, keep});
}
