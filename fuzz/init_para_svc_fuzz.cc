// The initialisation parameters: a 314,252-byte block made from the input (its
// first bytes patch the block's header words, then patches at any offset), unpacked
// and read as the system start reads it: the counts clamped, the cascade layout of
// viType and dspIdx, the channel mask, the analysis code, the board words and the
// channel of every position. Packing the unpacked block again must give back what
// was read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/cascade_chan_map.h"
#include "core/dispatcher.h"
#include "core/dsp_chan_counts.h"
#include "core/dsp_init_para.h"
#include "core/init_dsp.h"
#include "core/init_para_unpack.h"
#include "core/vi_type.h"
#include "core/wire/slave_init_para.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/svc_fuzz_util.h"

namespace {

uint8_t* g_wire = nullptr;
uint8_t* g_again = nullptr;
uint8_t* g_third = nullptr;
DspInitPara* g_dip = nullptr;
DspInitPara* g_dip2 = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsvc::QuietProcess();
  g_wire = new uint8_t[slave_init::kSize];
  g_again = new uint8_t[slave_init::kSize];
  g_third = new uint8_t[slave_init::kSize];
  g_dip = static_cast<DspInitPara*>(std::calloc(1, sizeof(DspInitPara)));
  g_dip2 = static_cast<DspInitPara*>(std::calloc(1, sizeof(DspInitPara)));
  return 0;
}

// Input: up to 292 bytes over the header words at kViType, then patches of
// {offset (u32, taken modulo the block), length (u16), bytes}. The block is zero
// between inputs (the patches are undone), and the parameter structs are not
// cleared: the unpacking writes every field the checks read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint32_t kHead = slave_init::kSize - slave_init::kViType;
  constexpr int kMaxPatches = 64;
  uint32_t patchOff[kMaxPatches + 1], patchLen[kMaxPatches + 1];
  int patches = 0;
  fuzzsvc::Reader in{data, size};
  patchOff[patches] = slave_init::kViType;
  patchLen[patches++] = static_cast<uint32_t>(in.Bytes(g_wire + slave_init::kViType, kHead));
  while (!in.Empty() && patches <= kMaxPatches) {
    uint32_t off = in.U32() % slave_init::kSize;
    uint32_t len = in.U16();
    if (len > slave_init::kSize - off) len = slave_init::kSize - off;
    patchOff[patches] = off;
    patchLen[patches++] = static_cast<uint32_t>(in.Bytes(g_wire + off, len));
  }

  DspInitPara* d = g_dip;
  UnpackInitPara(g_wire, d);
  for (int i = 0; i < patches; ++i) std::memset(g_wire + patchOff[i], 0, patchLen[i]);

  // The round trip: what the unpacking read, packed for a further chip, unpacked
  // there and packed again, gives the same block.
  PackInitPara(d, g_again);
  UnpackInitPara(g_again, g_dip2);
  PackInitPara(g_dip2, g_third);
  if (std::memcmp(g_again, g_third, slave_init::kSize) != 0) std::abort();

  g_pDspInitPara = d;
  ClampInitCounts(d);
  if (d->encChanCnt > kMaxEncChan || d->dspIdx > kMaxDspIdx) std::abort();
  g_DspChanCnt = {d->encChanCnt, d->decChanCnt, d->IpcChanCnt, d->dispChanCnt};
  InitCascadeChanMap();
  uint32_t sink = GetChanMaskCount() + VcaChanNumFromCode(d->reserved[reserved_word::kAnalyseChan]);
  sink += IsCascadeViType(d->viType) + IsViType20To48(d->viType);
  for (uint32_t c = 0; c < 80; ++c) sink += GetChipOfChan(c);
  for (const DspChanRange& r : g_DspChanRange) {
    if (r.count && (r.last < r.first || r.count != r.last - r.first + 1)) std::abort();
  }
  sink += fuzzin::Touch(d->fontArea, kFontAreaLen) + fuzzin::Touch(d->asciiFont, kAsciiFontLen);
  g_pDspInitPara = nullptr;
  return static_cast<int>(sink & 0);
}
