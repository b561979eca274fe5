/*
 * Codes each PCM sample on its own as a 3-bit segment and a 4-bit step, XORed with a mask that
 * also sets the sign bit; nothing carries over between samples.
 */
#include "venc/g711_enc.h"

namespace {

// The segment of a magnitude: the first end it does not pass (8 for none).
int32_t Segment(int32_t v, const int32_t (&ends)[8]) {
  for (int32_t i = 0; i < 8; ++i)
    if (v <= ends[i]) return i;
  return 8;
}

constexpr int32_t kALawEnds[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
constexpr int32_t kMuLawEnds[8] = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};

}  // namespace

uint8_t G711ALawOf(int16_t sample) {
  int32_t v = sample >> 3;
  int32_t mask = 0xD5;
  if (v < 0) {
    mask = 0x55;
    // -1 becomes 0 and -4096 becomes 4095, so no magnitude passes the last A-law end.
    v = -v - 1;
  }
  const int32_t seg = Segment(v, kALawEnds);
  if (seg >= 8) return static_cast<uint8_t>(0x7F ^ mask);
  int32_t a = seg << 4;
  a |= seg < 2 ? (v >> 1) & 0x0F : (v >> seg) & 0x0F;
  return static_cast<uint8_t>(a ^ mask);
}

uint8_t G711MuLawOf(int16_t sample) {
  int32_t v = sample >> 2;
  int32_t mask = 0xFF;
  if (v < 0) {
    v = -v;
    mask = 0x7F;
  }
  if (v > 8159) v = 8159;
  // The bias is 33: a clipped 8159 becomes 8192, one past the last end, and takes the top code
  // below.
  v += 0x84 >> 2;
  const int32_t seg = Segment(v, kMuLawEnds);
  if (seg >= 8) return static_cast<uint8_t>(0x7F ^ mask);
  // Sample 1000 gives 250 + 33 = 283, segment 3, step 1: 0x31 ^ 0xFF = 0xCE.
  return static_cast<uint8_t>(((seg << 4) | ((v >> (seg + 1)) & 0x0F)) ^ mask);
}

uint32_t G711_Encode(const int16_t* pcm, uint32_t samples, uint8_t* out, uint32_t aLaw) {
  for (uint32_t i = 0; i < samples; ++i) out[i] = aLaw ? G711ALawOf(pcm[i]) : G711MuLawOf(pcm[i]);
  return samples;
}

uint32_t G711_Encode16k(const int16_t* pcm, uint32_t samples, uint8_t* out, uint32_t aLaw) {
  uint32_t n = 0;
  // An odd count rounds up: 5 samples give 3 bytes.
  for (uint32_t i = 0; i < samples; i += 2) out[n++] = aLaw ? G711ALawOf(pcm[i]) : G711MuLawOf(pcm[i]);
  return n;
}
