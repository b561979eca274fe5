// ZEVDemux over a ring fed in pieces.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "vdec/demux/zev_demux.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZevDemuxCtx ctx{};
  ctx.callback = &fuzzin::TouchFrame;
  fuzzin::Run(fuzzin::Split(data, size), [&](DemuxInput& in) { ZEVDemux(&ctx, &in); });
  return 0;
}
