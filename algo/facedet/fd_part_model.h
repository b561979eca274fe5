// Facial part model: nine parts, each scored by its own LBP cascade on an 80 x 80
// face patch, arranged by a mixture of tree-shaped components and placed by dynamic
// programming with quadratic deformation costs (generalised distance transform).
#pragma once

#include <cstddef>
#include <cstdint>

#include "algo/facedet/lbp_cascade.h"

inline constexpr int kFdParts = 9;
inline constexpr int kFdPatch = 80;
inline constexpr int kFdPatchCells = kFdPatch * kFdPatch;
inline constexpr int kFdMaxComponents = 11;
inline constexpr int kFdComponentBytes = 251;
inline constexpr uint8_t kFdNoPart = 0xFF;

struct FdComponent {
  uint8_t parent[kFdParts];            // 0xFF = root
  uint8_t child[kFdParts][kFdParts];   // lists ending with 0xFF
  uint8_t order[kFdParts];             // processing order, root first
  double weight[kFdParts];             // deformation weight
  int32_t anchor[kFdParts][2];         // dx, dy relative to the parent
  double prior;
};

struct FdPartModel {
  int32_t components;
  FdComponent comp[kFdMaxComponents];
  LbpCascade part[kFdParts];
  double app[kFdParts][kFdPatchCells];
  double msg[kFdParts][kFdPatchCells];
  int32_t idx[kFdParts][kFdPatchCells];
  double work[2][kFdPatchCells];
  int32_t row_idx[kFdPatchCells];  // arg-minima of the row pass
  int32_t patch_integral[(kFdPatch + 1) * (kFdPatch + 1)];
};

struct FdPartTables {
  const int32_t* part[kFdParts];
  size_t words[kFdParts];
  const uint8_t* mix;
  size_t mix_bytes;
};

// The shipped tables (untrained placeholder: one component, single-classifier parts).
FdPartTables FdDefaultPartTables();
// Parses the tables; false when one is malformed.
bool FdPartModelLoad(FdPartModel* m, const FdPartTables& t);
// Places the nine parts on an 80 x 80 patch; returns the winning component's total.
double FdPartModelRun(FdPartModel* m, const uint8_t* patch, int32_t pos[kFdParts][2]);
// One-dimensional squared-distance transform of f (n values) into d, arg-minima in idx.
void FdDistance1d(const double* f, int n, int stride, double* d, int32_t* idx, int32_t* v, double* z);
