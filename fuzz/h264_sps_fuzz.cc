// H264_ParseSps on an SPS NAL unit of exactly the input's bytes behind a start code,
// and on the input as it is.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vdec/demux/h264_sps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> nal = {0, 0, 0, 1, 0x67};
  nal.insert(nal.end(), data, data + size);
  PicInfo pic{};
  H264_ParseSps(nal.data(), static_cast<uint32_t>(nal.size()), &pic);
  std::vector<uint8_t> raw(data, data + size);  // exact size: ASan sees any overread
  H264_ParseSps(raw.data(), static_cast<uint32_t>(raw.size()), &pic);
  return 0;
}
