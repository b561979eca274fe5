// The memory request of the algorithm libraries: the library says how large a block
// an instance needs, the caller hands the block to Create.
#pragma once

#include <cstdint>

struct MemTab {
  uint32_t size;
  uint32_t alignment;
  void* base;
};
