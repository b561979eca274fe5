// Grouping of window hits into faces: union-find over similar rectangles, one
// averaged rectangle per class with more members than the minimum.
#pragma once

#include <cstdint>

#include "algo/facedet/zevfd.h"

struct FdGroupFace {
  int32_t x, y, w, h, n;  // n = members (neighbour count)
};

// Work buffers for up to kFdMaxHits rectangles.
struct FdGroupWork {
  int32_t parent[kFdMaxHits];
  int32_t rank[kFdMaxHits];
  int32_t label[kFdMaxHits];
  int64_t sum[kFdMaxHits][5];  // count, x, y, w, h per class
  double conf[kFdMaxHits];     // confidences for the overlap removal
};

// Fixed-point similarity of two rectangles (eps as a fraction of their size).
bool FdSimilar(const FdHitBox& a, const FdHitBox& b, double eps);
// Double-precision similarity (edges within (min w + min h) x eps / 2).
bool FdSimilarF(const FdGroupFace& a, const FdGroupFace& b, float eps);
// Groups `n` hits into `out` (room for n faces); returns the number of faces.
int FdGroup(const FdHitBox* hits, int n, double eps, int min_members, FdGroupWork* work,
            FdGroupFace* out);
