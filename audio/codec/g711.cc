#include "audio/codec/g711.h"

namespace {

// Magnitude with ones' complement for negatives, so -1 and 0 share a step.
inline int32_t Folded(int16_t s) { return s < 0 ? ~static_cast<int32_t>(s) : s; }

inline uint8_t AlawOf(int16_t s) {
  int32_t m = Folded(s) >> 4;
  if (m > 15) {
    int32_t e = 1;
    while (m > 31) {
      m >>= 1;
      ++e;
    }
    m = m - 16 + 16 * e;
  }
  if (s >= 0) m |= 0x80;
  return static_cast<uint8_t>(m ^ 0x55);
}

inline uint8_t UlawOf(int16_t s) {
  int32_t a = (Folded(s) >> 2) + 33;
  if (a > 8191) a = 8191;
  int32_t seg = 0;
  for (int32_t top = a >> 6; top != 0; top >>= 1) ++seg;
  int32_t code = ((7 - seg) << 4) | (15 - ((a >> (seg + 1)) & 15));
  if (s >= 0) code |= 0x80;
  return static_cast<uint8_t>(code);
}

inline int16_t AlawSample(uint8_t c) {
  const int32_t x = (c ^ 0x55) & 0x7F;
  const int32_t e = x >> 4;
  int32_t m = x & 15;
  if (e > 0) m += 16;
  m = m * 16 + 8;
  if (e > 1) m <<= e - 1;
  return static_cast<int16_t>(c > 127 ? m : -m);
}

inline int16_t UlawSample(uint8_t c) {
  const int32_t x = ~c & 0xFF;
  const int32_t e = (x >> 4) & 7;
  const int32_t m = x & 15;
  const int32_t step = 4 << (e + 1);
  const int32_t v = (128 << e) + step * m + step / 2 - 132;
  return static_cast<int16_t>((c & 0x80) ? v : -v);
}

}  // namespace

void G711_AlawEncode(uint32_t n, const int16_t* samples, uint8_t* codes) {
  for (uint32_t i = 0; i < n; ++i) codes[i] = AlawOf(samples[i]);
}

void G711_UlawEncode(uint32_t n, const int16_t* samples, uint8_t* codes) {
  for (uint32_t i = 0; i < n; ++i) codes[i] = UlawOf(samples[i]);
}

void G711_AlawEncode16k(uint32_t n, const int16_t* samples, uint8_t* codes) {
  for (uint32_t i = 0; i + 1 < n; i += 2) codes[i / 2] = AlawOf(samples[i]);
}

void G711_UlawEncode16k(uint32_t n, const int16_t* samples, uint8_t* codes) {
  for (uint32_t i = 0; i + 1 < n; i += 2) codes[i / 2] = UlawOf(samples[i]);
}

void G711_AlawDecode(uint32_t n, const uint8_t* codes, int16_t* samples) {
  for (uint32_t i = 0; i < n; ++i) samples[i] = AlawSample(codes[i]);
}

void G711_UlawDecode(uint32_t n, const uint8_t* codes, int16_t* samples) {
  for (uint32_t i = 0; i < n; ++i) samples[i] = UlawSample(codes[i]);
}

void G711_Encode(uint32_t law, uint32_t n, const int16_t* samples, uint8_t* codes) {
  law ? G711_AlawEncode(n, samples, codes) : G711_UlawEncode(n, samples, codes);
}

void G711_Encode16k(uint32_t law, uint32_t n, const int16_t* samples, uint8_t* codes) {
  law ? G711_AlawEncode16k(n, samples, codes) : G711_UlawEncode16k(n, samples, codes);
}

void G711_Decode(uint32_t law, uint32_t n, int16_t* samples, const uint8_t* codes) {
  law ? G711_AlawDecode(n, codes, samples) : G711_UlawDecode(n, codes, samples);
}
