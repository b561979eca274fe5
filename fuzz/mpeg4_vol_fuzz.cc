// MPEG4_ParseVol on a buffer of exactly the input's size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vdec/demux/mpeg4_vol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> buf(data, data + size);
  PicInfo pic{};
  MPEG4_ParseVol(buf.data(), static_cast<uint32_t>(buf.size()), &pic);
  return 0;
}
