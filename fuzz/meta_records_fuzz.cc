// The analysis-metadata encoders on arbitrary input records, picture sizes and
// capacities: no record may be written past its capacity, and a finished record is a
// whole number of 32-bit words starting FF FF 02 03.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/meta/meta_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  using Encoder = uint32_t (*)(const void*, MetaOutBuf*);
  static constexpr Encoder kEncoders[] = {PackTargetMeta, PackRuleMeta, PackAlertMeta, PackAlertListMeta};
  static constexpr size_t kSizes[] = {kMetaTargetListSize, kMetaRuleListSize, kMetaAlertSize,
                                      kMetaAlertListSize};
  const int which = data[0] % 4;
  const uint32_t capacity = (static_cast<uint32_t>(data[1]) << 8 | data[2]) % 5000;
  const uint16_t width = static_cast<uint16_t>((data[3] << 8 | data[4]) % 9000);
  const uint16_t height = static_cast<uint16_t>(width ^ (data[5] << 5));
  std::vector<uint8_t> in(kSizes[which], 0);
  std::memcpy(in.data(), data + 6, size - 6 < in.size() ? size - 6 : in.size());

  constexpr size_t kGuard = 64;
  std::vector<uint8_t> out(capacity + kGuard, 0xA5);
  MetaOutBuf desc{width, height, out.data(), capacity, 0};
  const uint32_t r = kEncoders[which](in.data(), &desc);
  for (size_t i = capacity; i < out.size(); ++i) {
    if (out[i] != 0xA5) abort();
  }
  if (r == kMetaOk && desc.length != 0) {
    if (desc.length > capacity || desc.length % 4 != 0) abort();
    if (out[0] != 0xFF || out[1] != 0xFF || out[2] != 0x02 || out[3] != 0x03) abort();
  }
  return 0;
}
