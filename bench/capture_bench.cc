// The per-picture work of the platform stand-in's recording path, which has to stay
// well inside a frame interval (40 ms at 25 fps) for every channel at once: drawing
// a camera picture, scaling it for the sub stream, and encoding a 720p picture
// (conversion to I420 and OpenH264).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/mpi_venc.h"
#include "bench/bench_picture.h"
#include "platform/pic_draw.h"
#include "platform/venc_h264.h"

namespace {

void BM_DrawCameraBand(benchmark::State& state) {
  BenchPicture p(1280, 720);
  plat::DrawPattern(p.frame, 0, 0, true);
  uint32_t no = 1;
  for (auto _ : state) plat::DrawPattern(p.frame, 0, no++, false);
}
BENCHMARK(BM_DrawCameraBand);

void BM_Scale720pToCif(benchmark::State& state) {
  BenchPicture src(1280, 720), dst(352, 288);
  plat::DrawPattern(src.frame, 0, 0, true);
  for (auto _ : state) {
    plat::ScalePicture(src.frame, {0, 0, 1280, 720}, dst.frame);
    benchmark::DoNotOptimize(dst.bytes.data());
  }
}
BENCHMARK(BM_Scale720pToCif);

void BM_Encode720p(benchmark::State& state) {
  BenchPicture src(1280, 720);
  VENC_CHN_ATTR_S a{};
  a.enType = kVencPayloadH264;
  a.stAttrH264e = {1280, 720, 1280, 720, 2457600, 2, 1, 0, 1, 0, 1};
  a.enRcMode = VENC_RC_MODE_H264CBRv2;
  a.stAttrH264Cbr = {25, 1, 25, 25, 2048, 0};
  plat::H264Encoder enc;
  if (!enc.Open(a, 25)) {
    state.SkipWithError("OpenH264 refused the attributes");
    return;
  }
  uint32_t no = 0;
  plat::H264Frame out;
  for (auto _ : state) {
    plat::DrawPattern(src.frame, 0, no, no == 0);
    VENC_PIC_S pic{1280, 720, src.bytes.data(), src.bytes.data() + 1280 * 720, 1280, 1280, 0, no * 40000ull};
    enc.Encode(pic, false, &out);
    ++no;
  }
}
BENCHMARK(BM_Encode720p)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
