// G.726 decoding of arbitrary code bytes: rate, frame length and reset flags
// from the first bytes, then frame after frame (the last one possibly short).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/codec/g726_dec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  alignas(128) uint8_t block[kG726DecMemSize];
  G726DecParam p{16000u + 8000u * (data[0] % 4), (static_cast<uint32_t>(data[1]) << 1 | (data[0] >> 7)) % 322};
  CodecMemTab m{block, sizeof block, 128};
  void* h = nullptr;
  if (ZEV_G726DEC_Create(&p, &m, &h) != kLibOk) return 0;
  const uint8_t resets = data[2];
  std::vector<int16_t> out(kG726MaxFrame);
  size_t pos = 3, frame = 0;
  while (pos < size) {
    G726DecIo io{};
    io.in = data + pos;
    io.out = out.data();
    io.inLen = static_cast<uint32_t>(size - pos);
    io.flags = (resets >> (frame++ % 8)) & 1;
    if (ZEV_G726DEC_Decode(h, &io) != kLibOk) break;
    pos += io.inUsed;
  }
  return 0;
}
