// Memory sizes and creation of an instance into the caller's blocks.
#include <bit>
#include <cstring>
#include <new>

#include "analysis/vqd/vqd.h"
#include "analysis/vqd/vqd_config.h"
#include "analysis/vqd/vqd_detect.h"
#include "analysis/vqd/vqd_inst.h"

namespace vqd {
namespace {

constexpr uint32_t kSpaceUncached = 3;

// Width must be a multiple of 8 while height need not be, so 1920 x 1080 passes this test. The
// ability is a bit mask that needs at least one detector bit.
bool GoodCreate(const VqdCreateParam& p) {
  return p.maxWidth >= kVqdMinSize && p.maxWidth <= kVqdMaxWidth && p.maxWidth % 8 == 0 &&
         p.maxHeight >= kVqdMinSize && p.maxHeight <= kVqdMaxHeight && p.ability >= 1 &&
         p.ability <= kVqdAll;
}

}  // namespace

uint32_t InstanceBytes(uint32_t ability) {
  // One state block is added per set bit: ability 5 has two bits, so 128 + 2 x 128 = 384 bytes.
  return Round128(kCtrlBytes + kDetBytes * static_cast<uint32_t>(std::popcount(ability)));
}

uint32_t WorkBytes(uint32_t maxW, uint32_t maxH, uint32_t ability) {
  uint32_t n = 0;
  // The largest single need is kept, not the sum. For ability 2 alone the result is 1,024 at every
  // picture size.
  if (ability & kVqdBlur) n = BlurWork(maxW, maxH);
  if ((ability & kVqdLuma) && kLumaWork > n) n = kLumaWork;
  if ((ability & kVqdChroma) && ChromaWork(maxW, maxH) > n) n = ChromaWork(maxW, maxH);
  return Round128(n);
}

}  // namespace vqd

int32_t ZEVVQD_GetMemSize(const VqdCreateParam* param, VqdMemTab tab[kVqdMemTabs]) {
  if (!param || !tab) return kVqdErrNull;
  if (!vqd::GoodCreate(*param)) return kVqdErrCreate;
  const uint32_t sizes[kVqdMemTabs] = {
      vqd::InstanceBytes(param->ability),
      vqd::WorkBytes(param->maxWidth, param->maxHeight, param->ability)};
  for (uint32_t i = 0; i < kVqdMemTabs; ++i)
    tab[i] = {sizes[i], kVqdAlign, vqd::kSpaceUncached, i == 0 ? 1u : 0u, 0, nullptr};
  return kVqdOk;
}

// Every check comes before the first write, so a refused call leaves the blocks and *handle as
// they were. The handle is the address of block 0 itself, so that block must outlive it.
int32_t ZEVVQD_Create(const VqdCreateParam* param, const VqdMemTab tab[kVqdMemTabs],
                      void** handle) {
  if (!param || !tab || !handle) return kVqdErrNull;
  if (!vqd::GoodCreate(*param)) return kVqdErrCreate;
  // Recomputed from this call's param: a larger picture or wider ability than the one given to
  // GetMemSize ends in kVqdErrMemSize when the blocks are too small.
  const uint32_t need[kVqdMemTabs] = {
      vqd::InstanceBytes(param->ability),
      vqd::WorkBytes(param->maxWidth, param->maxHeight, param->ability)};
  for (uint32_t i = 0; i < kVqdMemTabs; ++i) {
    if (!tab[i].virt) return kVqdErrNull;
    if (tab[i].align != kVqdAlign) return kVqdErrMemAlign;
    if (tab[i].phys % kVqdAlign || reinterpret_cast<uintptr_t>(tab[i].virt) % kVqdAlign)
      return kVqdErrMemBase;
    if (tab[i].size < need[i]) return kVqdErrMemSize;
  }
  // Clears the detector states behind the control part too, which the placement new does not
  // reach. It has to come first, or it would wipe the fields set below.
  std::memset(tab[0].virt, 0, need[0]);
  auto* inst = new (tab[0].virt) vqd::Instance{};
  inst->magic = vqd::kInstMagic;
  inst->maxW = param->maxWidth;
  inst->maxH = param->maxHeight;
  inst->ability = param->ability;
  inst->work = static_cast<uint8_t*>(tab[1].virt);
  // Keeps the size the caller gave, which may exceed need[1]; MeasureLuma compares this value with
  // its own need.
  inst->workSize = tab[1].size;
  vqd::SetDefaults(*inst);
  vqd::ResetDetectors(*inst);
  *handle = inst;
  return kVqdOk;
}
