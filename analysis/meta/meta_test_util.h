// Helpers of the metadata tests: input records are built byte by byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/wire/le.h"

namespace meta_test {

using Bytes = std::vector<uint8_t>;

inline void PutF32(uint8_t* p, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  wire::WrLe32(p, v);
}

}  // namespace meta_test
