// Pieces shared by the G.722.1 encoder and decoder: the transform, the
// categorisation and the per-category tables.
#pragma once

#include <cstdint>

namespace g7221 {

constexpr int kFrame = 320;
constexpr int kHalf = 160;
constexpr int kRegions = 14;
constexpr int kRegionSize = 20;
constexpr int kCodedCoefs = kRegions * kRegionSize;
constexpr int kCategories = 8;
constexpr int kCtrlPossibilities = 16;

// Forward (analysis) DCT-IV of 320 values, in place.
void DctForward(int16_t* v);
// Inverse (synthesis) DCT-IV of 320 coefficients into y.
void DctInverse(const int16_t* x, int16_t* y);

// Categories with the most bits and the balance order for `available` bits.
void Categorize(const int16_t* powerIdx, int16_t available, int16_t* cat0, int16_t* balances);

struct CategoryTables {
  const int16_t* bitcount;    // encoder code length by vector index
  const uint16_t* code;       // encoder code word by vector index
  const int16_t* tree;        // decoder tree, [node][bit]
};
const CategoryTables& TablesOfCategory(int c);

}  // namespace g7221
