// Reference-layer marking and the skip decision on frames of the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vdec/demux/skip_ref.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  SkipRefVdecCtrl* c = nullptr;
  if (SkipRefVdecCreate(&c) != 0) return 0;
  // The third field is never zero: it runs from 1 to 76501.
  SkipRefVdecAttr attr{data[0] % 4u, data[1] % 5u, data[2] * 300u + 1, data[3] * 700u};
  SkipRefVdecSetAttr(c, &attr);
  std::vector<uint8_t> frame(data + 8, data + size);
  uint32_t decode = 0;
  // Each round takes everything from off to the end, so the frames overlap. The step is 1 to 256
  // bytes, which moves the loop on even when byte 4 is 0.
  for (size_t off = 0; off < frame.size(); off += 1 + data[4]) {
    const uint32_t n = static_cast<uint32_t>(frame.size() - off);
    SkipRefVdecCtrlCheck(c, frame.data() + off, n, data[5] & 1, &decode);
    SetRefSliceType(frame.data() + off, n, data[6] % 6);
    uint32_t layer;
    GetRefSliceType(frame[off], &layer);
  }
  SkipRefVdecDestroy(c);
  return 0;
}
