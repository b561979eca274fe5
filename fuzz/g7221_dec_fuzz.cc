// G.722.1 decoding of arbitrary bit streams at the rate the first byte picks,
// two frames per call, and the stream re-encoded to exercise the encoder.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/codec/g7221_dec.h"
#include "audio/codec/g7221_enc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t rate = 16000u + 8000u * (data[0] % 3);
  alignas(128) uint8_t dblock[kG722DecMemSize];
  alignas(128) uint8_t eblock[kG722EncMemSize];
  G722DecParam dp{rate};
  CodecMemTab dm{dblock, sizeof dblock, 128};
  G722EncParam ep{16000, 1, rate};
  CodecMemTab em{eblock, sizeof eblock, 128};
  void* dec = nullptr;
  void* enc = nullptr;
  if (ZEV_G722DEC_Create(&dp, &dm, &dec) != kLibOk || ZEV_G722ENC_Create(&ep, &em, &enc) != kLibOk) return 0;
  std::vector<int16_t> pcm(640);
  std::vector<uint8_t> code(160);
  size_t pos = 1;
  while (pos < size) {
    G722DecIo io{data + pos, pcm.data(), static_cast<uint32_t>(size - pos), 0, 0};
    if (ZEV_G722DEC_Decode(dec, &io) != kLibOk) break;
    pos += io.inUsed;
    G722EncIo eio{pcm.data(), code.data(), 0};
    ZEV_G722ENC_Encode(enc, &eio);
  }
  return 0;
}
