#include "audio/codec/g711.h"

namespace {

// Magnitude with ones' complement for negatives, so -1 and 0 share a step.
inline int32_t Folded(int16_t s) { return s < 0 ? ~static_cast<int32_t>(s) : s; }

// Number of significant bits of v > 0.
inline int32_t Nbits(uint32_t v) { return 32 - __builtin_clz(v); }

inline uint8_t AlawOf(int16_t s) {
  const int32_t m = Folded(s) >> 4;
  int32_t code = m;
  if (m > 15) {
    // Halving m down to 16..31 takes e - 1 steps; the code is e then m's low four bits.
    const int32_t e = Nbits(static_cast<uint32_t>(m)) - 4;
    code = e << 4 | ((m >> (e - 1)) & 15);
  }
  if (s >= 0) code |= 0x80;
  return static_cast<uint8_t>(code ^ 0x55);
}

inline uint8_t UlawOf(int16_t s) {
  int32_t a = (Folded(s) >> 2) + 33;
  if (a > 8191) a = 8191;
  // a >= 33, so a >> 5 >= 1 and the segment is one bit short of its length.
  const int32_t seg = Nbits(static_cast<uint32_t>(a >> 5)) - 1;
  int32_t code = ((7 - seg) << 4) | (15 - ((a >> (seg + 1)) & 15));
  if (s >= 0) code |= 0x80;
  return static_cast<uint8_t>(code);
}

constexpr int16_t AlawSample(uint8_t c) {
  const int32_t x = (c ^ 0x55) & 0x7F;
  const int32_t e = x >> 4;
  int32_t m = x & 15;
  if (e > 0) m += 16;
  m = m * 16 + 8;
  if (e > 1) m <<= e - 1;
  return static_cast<int16_t>(c > 127 ? m : -m);
}

constexpr int16_t UlawSample(uint8_t c) {
  const int32_t x = ~c & 0xFF;
  const int32_t e = (x >> 4) & 7;
  const int32_t m = x & 15;
  const int32_t step = 4 << (e + 1);
  const int32_t v = (128 << e) + step * m + step / 2 - 132;
  return static_cast<int16_t>((c & 0x80) ? v : -v);
}

// Decoding is one look-up per code, the tables made from the rules above.
template <int16_t (*Rule)(uint8_t)>
struct DecodeTable {
  int16_t v[256];
  constexpr DecodeTable() : v() {
    for (int c = 0; c < 256; ++c) v[c] = Rule(static_cast<uint8_t>(c));
  }
};
constexpr DecodeTable<AlawSample> kAlaw;
constexpr DecodeTable<UlawSample> kUlaw;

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
  for (uint32_t i = 0; i < n; ++i) samples[i] = kAlaw.v[codes[i]];
}

void G711_UlawDecode(uint32_t n, const uint8_t* codes, int16_t* samples) {
  for (uint32_t i = 0; i < n; ++i) samples[i] = kUlaw.v[codes[i]];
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
