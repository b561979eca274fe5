// TSPACK with any configuration and frames of 0 to 300,000 bytes into output buffers
// of 0 bytes up to an exact fit. The output must be whole 188-byte packets, each
// starting with 0x47; the same handle state writes the same bytes into a buffer of
// exactly outLen bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/pack_fuzz.h"
#include "venc/pack/ts_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsvc::Reader in{data, size};
  alignas(8) static uint8_t mem[kTsPackHandleSize], mem2[kTsPackHandleSize];
  TsPackParam param{};
  param.streamKind = static_cast<uint8_t>(in.U8());
  param.audioStreamType = static_cast<uint8_t>(in.U8());
  param.videoStreamType = static_cast<uint8_t>(in.U8());
  param.format = static_cast<uint8_t>(in.U8() & 0x81 ? 0 : 1);
  param.outBufSize = in.U32();
  if (TSPACK_GetMemSize(&param) != kPackOk || param.handleSize > sizeof mem) return 0;
  param.handleMem = mem;
  TsPackHandle* h = nullptr;
  if (TSPACK_Create(&param, &h) != kPackOk) return 0;
  auto* h2 = reinterpret_cast<TsPackHandle*>(mem2);
  for (int i = 0; i < 8 && !in.Empty(); ++i) {
    TsPackFrame f{};
    f.kind = in.U8() & 1;
    f.pcr45k = in.U32();
    f.pts45k = in.U32();
    f.keyFrame = in.U8() & 1;
    f.dataLen = in.U32() % (fuzzpack::kMaxPiece + 1);
    const uint32_t outSel = in.U32();
    f.data = fuzzpack::Piece(&in, f.dataLen);
    TsPackFrame f2 = f;
    f.outSize = outSel % (fuzzpack::kMaxOut + 1);
    f.out = fuzzpack::OutTail(f.outSize);
    std::memcpy(mem2, mem, sizeof mem);  // the handle as it was before the call
    if (TSPACK_Process(h, &f) != kPackOk) continue;
    FUZZ_CHECK(f.outLen <= f.outSize && f.outLen % kTsPacketSize == 0);
    for (uint32_t off = 0; off < f.outLen; off += kTsPacketSize) FUZZ_CHECK(f.out[off] == 0x47);
    static uint8_t* copy = new uint8_t[fuzzpack::kMaxOut];
    std::memcpy(copy, f.out, f.outLen);
    f2.outSize = f.outLen;
    f2.out = fuzzpack::OutTail(f.outLen);
    FUZZ_CHECK(TSPACK_Process(h2, &f2) == kPackOk);
    FUZZ_CHECK(f2.outLen == f.outLen && std::memcmp(copy, f2.out, f.outLen) == 0);
  }
  return 0;
}
