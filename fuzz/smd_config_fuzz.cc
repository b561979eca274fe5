// Rule and shield lists and parameters of the motion detector from the input, then a
// few frames with them in force.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "algo/smd/smd.h"

namespace {

struct Instance {
  std::vector<uint8_t> mem;
  SmdHandle* h = nullptr;
  SmdPicture pic{};
  Instance() {
    pic.image_width = 160;
    pic.image_height = 90;
    uint32_t size = 0;
    ZEVSMD_GetMemSize(&pic, &size);
    mem.resize(size);
    MemTab tab{size, 128, mem.data()};
    ZEVSMD_Create(&pic, &tab, &h);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Instance inst;  // built once; every input resets what it changes
  SmdHandle* h = inst.h;
  ZEVSMD_SetConfig(h, SMD_KEY_RESET, nullptr, 0);
  size_t pos = 0;
  auto take = [&](void* out, size_t n) {
    std::memset(out, 0, n);
    const size_t k = size - pos < n ? size - pos : n;
    std::memcpy(out, data + pos, k);
    pos += k;
  };
  SmdRuleList rules;
  take(&rules, sizeof rules);
  ZEVSMD_SetConfig(h, SMD_KEY_SET_RULES, &rules, sizeof rules);
  SmdShieldList shields;
  take(&shields, sizeof shields);
  ZEVSMD_SetConfig(h, SMD_KEY_SET_SHIELD, &shields, sizeof shields);
  SmdParam p;
  take(&p, sizeof p);
  ZEVSMD_SetConfig(h, SMD_KEY_PARAM, &p, sizeof p);
  ZEVSMD_GetConfig(h, SMD_KEY_PARAM, &p, sizeof p);
  ZEVSMD_GetConfig(h, SMD_KEY_RULES, &rules, sizeof rules);
  ZEVSMD_GetConfig(h, SMD_KEY_SHIELD, &shields, sizeof shields);
  // Frames: the rest of the input tiled over the picture.
  std::vector<uint8_t> grey(160 * 90, 100), chroma(160 * 45, 128);
  SmdResult res;
  int32_t t = 40;
  for (int f = 0; f < 3 && pos < size; ++f) {
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = data[pos + (i % (size - pos))];
    inst.pic.plane[0] = grey.data();
    inst.pic.plane[1] = chroma.data();
    ZEVSMD_Process(h, &inst.pic, &t, 0, &res, sizeof res);
    pos += (size - pos) / 2;
  }
  // Restore the defaults a parameter may have changed.
  for (uint32_t id : {1u, 2u, 4u, 6u, 7u, 8u, 9u, 11u, 12u, 13u, 14u}) {
    SmdParam d{id, 0};
    ZEVSMD_SetConfig(h, SMD_KEY_PARAM, &d, sizeof d);
  }
  return 0;
}
