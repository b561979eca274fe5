// PSMUX with any configuration and pieces of 0 to 300,000 bytes into output buffers
// of 0 bytes up to an exact fit. The output must be start-code units (pack headers,
// system headers, maps, PES packets) whose lengths add up to outLen, each on a
// multiple of 4; the same handle state writes the same bytes into a buffer of
// exactly outLen bytes (headers without data excepted: see below).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/pack_fuzz.h"
#include "venc/pack/ps_mux.h"

namespace {

void CheckUnits(const uint8_t* p, uint32_t n) {
  uint32_t off = 0;
  while (off < n) {
    FUZZ_CHECK(off % 4 == 0);
    FUZZ_CHECK(n - off >= 6 && p[off] == 0 && p[off + 1] == 0 && p[off + 2] == 1);
    uint32_t unit;
    if (p[off + 3] == 0xBA) {
      FUZZ_CHECK(n - off >= 14);
      unit = 14 + (p[off + 13] & 7);
    } else {
      FUZZ_CHECK(p[off + 3] >= 0xBB);
      unit = 6 + fuzzpack::Be16(p + off + 4);
    }
    FUZZ_CHECK(unit <= n - off);
    off += unit;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsvc::Reader in{data, size};
  PsMuxParam param{};
  in.Bytes(reinterpret_cast<uint8_t*>(&param), sizeof(param));
  alignas(8) static uint8_t mem[kPsMuxHandleSize], mem2[kPsMuxHandleSize];
  PsMuxCreateBlock b{sizeof mem, mem, param};
  PsMuxHandle* h = nullptr;
  if (PSMUX_Create(&b, &h) != kPackOk) return 0;
  auto* h2 = reinterpret_cast<PsMuxHandle*>(mem2);
  for (int i = 0; i < 8 && !in.Empty(); ++i) {
    PsMuxFrame f{};
    in.Bytes(reinterpret_cast<uint8_t*>(&f), offsetof(PsMuxFrame, data));
    f.dataLen = in.U32() % (fuzzpack::kMaxPiece + 1);
    const uint32_t outSel = in.U32();
    in.Bytes(reinterpret_cast<uint8_t*>(&f.scrambling), sizeof(f) - offsetof(PsMuxFrame, scrambling));
    f.data = fuzzpack::Piece(&in, f.dataLen);
    PsMuxFrame f2 = f;
    f.outSize = outSel % (fuzzpack::kMaxOut + 1);
    f.out = fuzzpack::OutTail(f.outSize);
    std::memcpy(mem2, mem, sizeof mem);  // the handle as it was before the call
    if (PSMUX_Process(h, &f) != kPackOk) continue;
    FUZZ_CHECK(f.outLen <= f.outSize);
    CheckUnits(f.out, f.outLen);
    static uint8_t* copy = new uint8_t[fuzzpack::kMaxOut];
    std::memcpy(copy, f.out, f.outLen);
    f2.outSize = f.outLen;
    f2.out = fuzzpack::OutTail(f.outLen);
    const int32_t r2 = PSMUX_Process(h2, &f2);
    // Headers alone keep one byte of room behind them, so an empty piece may be
    // refused an exact fit; anything else fits.
    if (r2 == kPackErrOverflow && f.dataLen == 0) continue;
    FUZZ_CHECK(r2 == kPackOk);
    FUZZ_CHECK(f2.outLen == f.outLen && std::memcmp(copy, f2.out, f.outLen) == 0);
  }
  return 0;
}
