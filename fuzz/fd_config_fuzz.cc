// Face-detection configuration records: rule lists, shield regions, parameters and
// parameter lists in any order, with frames processed between them. A refused record
// must leave the rule list, shield regions and parameters as they were.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "algo/facedet/zevfd.h"

namespace {

// Replays the input as a series of records, each an operation byte, a two-byte length and a
// payload, against one detector created afresh per input. Records set configuration, clear the
// shield regions or run a frame. Around each configuration record a snapshot is taken, and the
// process aborts if a refused one changed it.
constexpr int kW = 160, kH = 96;

struct Snapshot {
  FdRuleList rules;
  FdShieldRegionList shields;
  FdParamList params;
  bool operator==(const Snapshot& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }
};

Snapshot Take(FdHandle* h) {
  Snapshot s;
  // Equality is a memcmp over the whole struct, so bytes the getters leave unwritten must be the
  // same in both snapshots.
  std::memset(&s, 0, sizeof(s));
  ZEVFD_GetConfig(h, 1, &s.rules, sizeof(s.rules));
  ZEVFD_GetConfig(h, 4, &s.shields, sizeof(s.shields));
  ZEVFD_GetConfig(h, 3, &s.params, sizeof(s.params));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static void* block = nullptr;
  static uint32_t block_size = 0;
  static uint8_t* pic = nullptr;
  FdImage img{};
  img.width = kW;
  img.height = kH;
  if (block == nullptr) {
    MemTab t{};
    if (ZEVFD_GetMemSize(&img, &t) != 1) std::abort();
    block_size = t.size;
    // aligned_alloc is given a multiple of the alignment: a size of 1,000 is rounded up to 1,024.
    block = std::aligned_alloc(128, (t.size + 127) / 128 * 128);
    pic = static_cast<uint8_t*>(std::aligned_alloc(16, kW * kH));
  }
  MemTab t{block_size, 128, block};
  FdHandle* h = nullptr;
  if (ZEVFD_Create(&img, &t, &h) != 1) std::abort();
  // Repainting undoes what frames of an earlier input drew, as the buffer is static.
  for (int i = 0; i < kW * kH; ++i) pic[i] = uint8_t((i * 37) ^ (i / kW * 11));
  img.data = pic;

  size_t at = 0;
  while (at + 3 <= size) {
    const uint8_t op = data[at];
    // The length is big-endian: bytes 1 and 4 give 260. A length past the end is cut to what
    // remains.
    const size_t len = size_t(data[at + 1]) << 8 | data[at + 2];
    at += 3;
    const size_t take = std::min(len, size - at);
    static constexpr uint32_t kKeys[] = {1, 2, 3, 6, 4, 10};
    static constexpr size_t kLens[] = {sizeof(FdRuleList), sizeof(FdLibInsideParam), sizeof(FdParamList),
                                       sizeof(FdShieldRegionList), 0, 0};
    const int which = op % 7;
    if (which == 6) {
      // A frame: the payload paints part of the picture.
      for (size_t i = 0; i < take; ++i) pic[(i * 131) % (kW * kH)] = data[at + i];
      FdResult r;
      uint32_t frame = 0;
      ZEVFD_Process(h, &img, &frame, 0, &r, sizeof(r));
    } else if (which < 4) {
      // The record always has the full struct size; a short payload leaves zeros at its end and a
      // long one is cut.
      std::vector<uint8_t> rec(kLens[which], 0);
      std::memcpy(rec.data(), data + at, std::min(take, rec.size()));
      const Snapshot before = Take(h);
      const uint32_t rc = ZEVFD_SetConfig(h, kKeys[which], rec.data(), int32_t(rec.size()));
      // Parameters set through key 2 are not part of the snapshot.
      if (rc != 1 && !(Take(h) == before)) std::abort();
    } else if (which == 4) {
      ZEVFD_SetConfig(h, 4, nullptr, 0);
    }
    at += take;
  }
  return 0;
}
