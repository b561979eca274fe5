// PSDEMUX over a ring fed in pieces.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "vdec/demux/ps_demux.h"

namespace {

int32_t Touch(const PsDemuxFrame* f, void*) {
  fuzzin::Touch(f->payload, f->len);
  // Lengths that leave 1 when divided by 5, such as 6 or 11, return -1, so the demuxer also meets
  // a failing callback.
  return f->len % 5 == 1 ? -1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzin::Layout l = fuzzin::Split(data, size, 0);
  alignas(8) uint8_t mem[sizeof(PsDemuxState)];
  PsDemuxParam p{};
  p.callback = &Touch;
  p.mem = mem;
  p.memSize = sizeof mem;
  PsDemuxState* h;
  if (PSDEMUX_Create(&p, &h) != kDemuxOk) return 0;
  // The size is tested first, so byte 5 is not read from an input too short to hold it.
  const bool iOnly = size > 6 && (data[5] & 1);
  fuzzin::Run(l, [&](DemuxInput& in) {
    in.bDecodeIFrameOnly = iOnly;
    PSDEMUX_Process(&in, h);
  });
  return 0;
}
