// Search handles in heap blocks, and builders of inputs.
#pragma once

#include <cstring>
#include <vector>

#include "algo/search/ivs_search.h"

// Create runs on a block filled with 0xCD, not zeros, so a field it leaves unset reads back as a
// nonzero pattern.
struct SearchFixture {
  std::vector<uint8_t> mem;
  IvsSearchHandle* h = nullptr;
  explicit SearchFixture(uint32_t type) {
    uint32_t size = 0;
    IVSSEARCH_GetMemSize(type, &size);
    mem.assign(size, 0xCD);
    IVSSEARCH_Create(&h, type, mem.data(), size);
  }
};

inline IvsIndexInput FrameInput(uint32_t time, std::initializer_list<uint32_t> ids, bool end = false) {
  IvsIndexInput in{};
  in.time_ms = time;
  in.period_end = end ? 1 : 0;
  for (uint32_t id : ids) {
    // The count starts at 0 from the value-initialised input; ids must not outnumber the slots of
    // the target array.
    IvsTarget& t = in.targets.target[in.targets.count++];
    t.id = id;
    t.type = 3;
    t.x = 0.1234f;
    t.y = 0.5f;
    t.w = 0.25f;
    t.h = 0.9999f;
  }
  return in;
}
