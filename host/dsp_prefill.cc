/*
 * Sets up a chip's DspInitPara in shared memory: takes the region, maps it, clears it, adds the
 * cursor and the profile's values, and hands it to AllocStreamPools, whose result is returned.
 */
#include "host/dsp_prefill.h"

#include <cstring>

#include "core/dsp_init_para.h"
#include "core/wire/le.h"
#include "host/display_steps.h"
#include "host/profile_fields.h"
#include "host/stream_pools.h"
#include "platform/physmem.h"

void PrefillDspInitPara(const ChipProfile& chip, DspInitPara* dip) {
  auto* bytes = reinterpret_cast<uint8_t*>(dip);
  for (const ProfileField& f : kProfileFields) {
    if (f.dest != kFieldPrefill) continue;
    // A key missing from the profile is no error; the field keeps what it had, which is zero after
    // AllocDspInitPara.
    auto it = chip.words.find(std::string(f.key));
    if (it != chip.words.end()) wire::WrLe32(bytes + f.offset, it->second);
  }
}

int32_t AllocDspInitPara(uint32_t chipId, const ChipProfile& chip, uint32_t* phys, std::string* err) {
  char name[plat::kPhysNameLen];
  DspInitParaRegionName(static_cast<int32_t>(chipId), name, sizeof(name));
  if (plat::PhysAlloc(name, sizeof(DspInitPara), 4096, phys) != 0) {
    *err = std::string("cannot take ") + name + " in the shared memory";
    return -1;
  }
  auto* dip = static_cast<DspInitPara*>(plat::PhysToVirt(*phys, sizeof(DspInitPara)));
  if (!dip) {
    *err = std::string("cannot map ") + name;
    return -1;
  }
  // Clearing has to come first, or it would wipe the cursor and the prefilled fields.
  std::memset(dip, 0, sizeof(*dip));
  FillArrowCursor(dip->cursorShapeTab[0]);
  PrefillDspInitPara(chip, dip);
  return AllocStreamPools(chipId, chip, dip, err);
}
