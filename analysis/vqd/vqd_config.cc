// Parameters: stored by SetConfig types 1 and 2, checked and made active by type 6.
#include "analysis/vqd/vqd_config.h"

#include <bit>
#include <cstring>

namespace vqd {
namespace {

// Indexed by parameter id. Place 0 belongs to no id, which is why GoodId starts at 1.
constexpr uint32_t kDefaults[kVqdParamCount + 1] = {0, kVqdAll, 2, 2, 2, 0, 0, 0, 0, 0};

bool GoodId(uint32_t id) { return id >= 1 && id <= kVqdParamCount; }

// A list is taken only whole: its count and every id are checked first.
bool GoodList(const VqdParamList& l) {
  // The count comes first, since the loop would otherwise read past the item array.
  if (l.count > kVqdListMax) return false;
  for (uint32_t i = 0; i < l.count; ++i)
    if (!GoodId(l.item[i].id)) return false;
  return true;
}

}  // namespace

// Reads the mark through the pointer, so a handle that is not null must point to readable memory.
// Null and a wrong mark both come back as null.
Instance* FromHandle(void* handle) {
  auto* inst = static_cast<Instance*>(handle);
  return inst && inst->magic == kInstMagic ? inst : nullptr;
}

// States are packed in bit order without gaps for missing detectors, so the place is the number of
// lower ability bits. With ability 6, bit 2 has rank 0 and bit 4 has rank 1. bit must be a single
// bit.
DetState* Detector(Instance& inst, uint32_t bit) {
  if (!(inst.ability & bit)) return nullptr;
  const uint32_t rank = static_cast<uint32_t>(std::popcount(inst.ability & (bit - 1)));
  return reinterpret_cast<DetState*>(reinterpret_cast<uint8_t*>(&inst) + kCtrlBytes +
                                     kDetBytes * rank);
}

// Changes the stored values only; the active configuration stays until the next apply.
void SetDefaults(Instance& inst) { std::memcpy(inst.param, kDefaults, sizeof(inst.param)); }

// Each state keeps its level and loses the rest. Stored parameters are untouched, so an apply
// alone starts the detectors again.
void ResetDetectors(Instance& inst) {
  for (uint32_t i = 0; i < kDetectors; ++i)
    if (DetState* d = Detector(inst, 1u << i)) *d = DetState{d->level, 0, {0, 0}};
  inst.activeFlags = 0;
}

int32_t ApplyParams(Instance& inst) {
  const uint32_t* p = inst.param;
  const uint32_t flags = p[VQD_P_DETECT];
  if (!flags || (flags & ~inst.ability) || p[VQD_P_ROI_ON] > 1) return kVqdErrParam;
  if (p[VQD_P_ROI_ON]) {
    // The sums are 64 bits wide so that a huge x or y cannot wrap to a small end position and
    // pass.
    const uint64_t xw = static_cast<uint64_t>(p[VQD_P_ROI_X]) + p[VQD_P_ROI_W];
    const uint64_t yh = static_cast<uint64_t>(p[VQD_P_ROI_Y]) + p[VQD_P_ROI_H];
    if (p[VQD_P_ROI_W] % 8 || p[VQD_P_ROI_W] < kVqdMinSize || xw > inst.maxW ||
        p[VQD_P_ROI_H] < kVqdMinSize || yh > inst.maxH)
      return kVqdErrSize;
  }
  // Levels are checked before anything is made active, so a refused apply leaves the
  // previous configuration whole.
  static constexpr uint32_t kLevelId[kDetectors] = {VQD_P_BLUR_LEVEL, VQD_P_LUMA_LEVEL,
                                                    VQD_P_CHROMA_LEVEL};
  for (uint32_t i = 0; i < kDetectors; ++i)
    if ((flags & (1u << i)) && p[kLevelId[i]] > kVqdMaxLevel) return kVqdErrParam;
  // Nothing can fail from here on. The region fields are copied even when the region is off,
  // though unchecked in that case, so they may be used only when roiOn is set.
  inst.activeFlags = flags;
  inst.roiOn = p[VQD_P_ROI_ON];
  inst.roiX = p[VQD_P_ROI_X];
  inst.roiY = p[VQD_P_ROI_Y];
  inst.roiW = p[VQD_P_ROI_W];
  inst.roiH = p[VQD_P_ROI_H];
  // Detector cannot return null here, because flags outside the ability were refused above. Levels
  // of detectors not enabled keep their old value.
  for (uint32_t i = 0; i < kDetectors; ++i)
    if (flags & (1u << i)) Detector(inst, 1u << i)->level = p[kLevelId[i]];
  return kVqdOk;
}

}  // namespace vqd

int32_t ZEVVQD_SetConfig(void* handle, uint32_t type, const void* buf, uint32_t len) {
  vqd::Instance* inst = vqd::FromHandle(handle);
  if (!inst) return kVqdErrNull;
  switch (type) {
    case VQD_CFG_PARAM: {
      if (len != sizeof(VqdParam)) return kVqdErrLength;
      if (!buf) return kVqdErrNull;
      VqdParam one;
      // The copy works for a buffer of any alignment, while the list below is read in place.
      std::memcpy(&one, buf, sizeof one);
      if (!vqd::GoodId(one.id)) return kVqdErrParam;
      inst->param[one.id] = one.value;
      return kVqdOk;
    }
    case VQD_CFG_LIST: {
      if (len != sizeof(VqdParamList)) return kVqdErrLength;
      if (!buf) return kVqdErrNull;
      const auto* l = static_cast<const VqdParamList*>(buf);
      if (!vqd::GoodList(*l)) return kVqdErrParam;
      // Pairs are stored in list order, so the last one wins when an id is repeated.
      for (uint32_t i = 0; i < l->count; ++i) inst->param[l->item[i].id] = l->item[i].value;
      return kVqdOk;
    }
    case VQD_CFG_DEFAULT:
      vqd::SetDefaults(*inst);
      return kVqdOk;
    case VQD_CFG_RESET:
      vqd::ResetDetectors(*inst);
      return kVqdOk;
    case VQD_CFG_NONE:
      return kVqdOk;
    case VQD_CFG_APPLY:
      return vqd::ApplyParams(*inst);
    default:
      return kVqdErrParam;
  }
}

int32_t ZEVVQD_GetConfig(void* handle, uint32_t type, void* buf, uint32_t len) {
  vqd::Instance* inst = vqd::FromHandle(handle);
  if (!inst) return kVqdErrNull;
  switch (type) {
    case VQD_CFG_PARAM:
    // This type number has another meaning in SetConfig, where it restores the defaults. Here the
    // id is ignored and only the value is written.
    case kVqdCfgVersion: {
      if (len != sizeof(VqdParam)) return kVqdErrLength;
      if (!buf) return kVqdErrNull;
      auto* one = static_cast<VqdParam*>(buf);
      if (type == kVqdCfgVersion) {
        one->value = kVqdVersion;
        return kVqdOk;
      }
      if (!vqd::GoodId(one->id)) return kVqdErrParam;
      one->value = inst->param[one->id];
      return kVqdOk;
    }
    case VQD_CFG_LIST: {
      if (len != sizeof(VqdParamList)) return kVqdErrLength;
      if (!buf) return kVqdErrNull;
      auto* l = static_cast<VqdParamList*>(buf);
      if (!vqd::GoodList(*l)) return kVqdErrParam;
      // The ids are input and the values output in the same list; after a refusal the values are
      // as the caller left them.
      for (uint32_t i = 0; i < l->count; ++i) l->item[i].value = inst->param[l->item[i].id];
      return kVqdOk;
    }
    // Accepted without doing anything: a reset happens only through SetConfig.
    case VQD_CFG_RESET:
      return kVqdOk;
    default:
      return kVqdErrParam;
  }
}
