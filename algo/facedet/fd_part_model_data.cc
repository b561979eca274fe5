// The shipped part model: an untrained placeholder in the trained layout. One
// component, a star around part 4, every part a single classifier that answers a
// block brighter than its eight neighbours; the anchors are the centres of the parts'
// search areas. Landmarks from it follow the patch geometry, not a face.
#include <array>
#include <bit>
#include <climits>

#include "algo/facedet/fd_part_model.h"

namespace {

constexpr int kOne = 1 << 20;

// N = 1, 15 x 15 window; bit 0 of the subset (code 0: centre above all neighbours).
constexpr int32_t kPartTable[] = {1, 15, 15, 1, 0, 0, 0, 0, 0, 0, 0, -kOne, kOne, INT32_MIN, 0, 0, 5, 5, 0};

constexpr int kCentre[kFdParts][2] = {{25, 30}, {35, 30}, {50, 30}, {65, 30}, {35, 50},
                                      {42, 50}, {50, 50}, {35, 60}, {55, 60}};
constexpr int kRoot = 4;

template <typename T>
constexpr void PutLe(std::array<uint8_t, 4 + kFdComponentBytes>& a, int at, T v) {
  const auto bytes = std::bit_cast<std::array<uint8_t, sizeof(T)>>(v);
  for (size_t i = 0; i < sizeof(T); ++i) a[size_t(at) + i] = bytes[i];  // little-endian targets
}

constexpr std::array<uint8_t, 4 + kFdComponentBytes> MixTable() {
  std::array<uint8_t, 4 + kFdComponentBytes> a{};
  PutLe<int32_t>(a, 0, 1);
  const int b = 4;
  for (int p = 0; p < kFdParts; ++p) a[size_t(b + p)] = p == kRoot ? kFdNoPart : uint8_t(kRoot);
  for (int p = 0; p < kFdParts; ++p) {
    for (int j = 0; j < kFdParts; ++j) a[size_t(b + 9 + 9 * p + j)] = kFdNoPart;
  }
  int j = 0;
  for (int p = 0; p < kFdParts; ++p) {
    if (p != kRoot) a[size_t(b + 9 + 9 * kRoot + j++)] = uint8_t(p);
  }
  a[size_t(b + 90)] = kRoot;
  j = 1;
  for (int p = 0; p < kFdParts; ++p) {
    if (p != kRoot) a[size_t(b + 90 + j++)] = uint8_t(p);
  }
  for (int p = 0; p < kFdParts; ++p) {
    PutLe<double>(a, b + 99 + 8 * p, 0.01);
    PutLe<int32_t>(a, b + 171 + 8 * p, p == kRoot ? 0 : kCentre[p][0] - kCentre[kRoot][0]);
    PutLe<int32_t>(a, b + 175 + 8 * p, p == kRoot ? 0 : kCentre[p][1] - kCentre[kRoot][1]);
  }
  PutLe<double>(a, b + 243, 1.0);
  return a;
}

constexpr std::array<uint8_t, 4 + kFdComponentBytes> kMix = MixTable();

}  // namespace

FdPartTables FdDefaultPartTables() {
  FdPartTables t{};
  for (int p = 0; p < kFdParts; ++p) {
    t.part[p] = kPartTable;
    t.words[p] = sizeof(kPartTable) / sizeof(kPartTable[0]);
  }
  t.mix = kMix.data();
  t.mix_bytes = kMix.size();
  return t;
}
