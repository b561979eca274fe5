// The search matcher's input (search-index blocks, index streams, anything else) with
// a rule list and filters from the first bytes, and the index builder's input record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "algo/search/ivs_search.h"

namespace {

void OnHit(const uint32_t*, uint32_t, uint32_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  data += 1;
  size -= 1;
  if (mode & 0x80) {
    // Builder: every byte of the record from the input, short records included.
    std::vector<uint8_t> mem(kIvsBuilderMemSize), out(512 + (mode & 0x3F) * 16);
    IvsSearchHandle* h;
    if (IVSSEARCH_Create(&h, 1, mem.data(), static_cast<uint32_t>(mem.size())) != kIvsOk) return 0;
    IVSSEARCH_InitIndexBuf(h, out.data(), static_cast<uint32_t>(out.size()));
    for (size_t pos = 0; pos < size; pos += kIvsInputSize) {
      const size_t n = size - pos < kIvsInputSize ? size - pos : kIvsInputSize;
      std::vector<uint8_t> rec(data + pos, data + pos + n);
      IVSSEARCH_InputData(h, rec.data(), static_cast<uint32_t>(rec.size()));
    }
    return 0;
  }
  std::vector<uint8_t> mem(kIvsMatcherMemSize);
  IvsSearchHandle* h;
  if (IVSSEARCH_Create(&h, 2, mem.data(), static_cast<uint32_t>(mem.size())) != kIvsOk) return 0;
  IVSSEARCH_SetTimeCallback(h, 1, OnHit, 0);
  if ((mode & 1) && size >= sizeof(IvsSearchRuleList)) {
    IVSSEARCH_SetConfig(h, IVS_KEY_RULES, data, sizeof(IvsSearchRuleList));
    data += sizeof(IvsSearchRuleList);
    size -= sizeof(IvsSearchRuleList);
  }
  if ((mode & 2) && size >= 12) {
    IVSSEARCH_SetConfig(h, IVS_KEY_MOTION + (mode >> 2) % 4, data, (mode & 4) ? 12 : 8);
    data += 12;
    size -= 12;
  }
  // The data exactly as long as the input says, so any read past it is caught.
  std::vector<uint8_t> bytes(data, data + size);
  IvsSearchInput in{bytes.data(), mode * 37u, mode, mode * 100u};
  IVSSEARCH_InputData(h, &in, static_cast<uint32_t>(bytes.size()));
  IVSSEARCH_InputData(h, &in, static_cast<uint32_t>(bytes.size()));
  return 0;
}
