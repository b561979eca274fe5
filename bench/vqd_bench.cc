// The quality diagnosis of one 1080p picture (all three detectors) beside libswscale's
// bicubic scaling of the same picture to 704 x 576 and memcpy of its luma, in one run.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/vqd/vqd.h"
#include "analysis/vqd/vqd_test_util.h"

namespace {

// The picture is made once, on first use, and never freed, so references to it hold until the
// program ends. All benchmarks here read this one picture.
vqdtest::Picture& Source() {
  static vqdtest::Picture* p = [] {
    auto* pic = new vqdtest::Picture(1920, 1080, 128, 110, 150);
    pic->Noise(2);
    pic->BoxBlur(1);
    return pic;
  }();
  return *p;
}

// Set-up stays outside the timed loop, so only ZEVVQD_Process is measured; `flags` picks the
// detectors that run.
void Diagnose(benchmark::State& state, uint32_t flags) {
  // The library is set up for 1088 lines, which is 1080 rounded up to a multiple of 16, while the
  // picture itself has 1080.
  vqdtest::Lib lib({1920, 1088, kVqdAll});
  lib.Set(VQD_P_DETECT, flags);
  if (lib.rc != kVqdOk || lib.Apply() != kVqdOk) {
    state.SkipWithError("library refused the set-up");
    return;
  }
  VqdImage im = Source().Image();
  VqdScore s{};
  for (auto _ : state) {
    if (ZEVVQD_Process(lib.handle, &im, kVqdImageLen, &s, kVqdScoreLen) != kVqdOk) {
      // After SkipWithError the loop has to be left by hand, hence the return.
      state.SkipWithError("Process failed");
      return;
    }
    benchmark::DoNotOptimize(s);
  }
  // These are the scores of the last iteration, shown beside the time.
  state.counters["blur"] = s.blur;
  state.counters["chroma"] = s.chroma;
}

void BM_VqdProcess1080p(benchmark::State& state) { Diagnose(state, kVqdAll); }
BENCHMARK(BM_VqdProcess1080p)->Unit(benchmark::kMillisecond);

void BM_VqdBlur1080p(benchmark::State& state) { Diagnose(state, kVqdBlur); }
BENCHMARK(BM_VqdBlur1080p)->Unit(benchmark::kMillisecond);

void BM_VqdLumaChroma1080p(benchmark::State& state) { Diagnose(state, kVqdLuma | kVqdChroma); }
BENCHMARK(BM_VqdLumaChroma1080p)->Unit(benchmark::kMillisecond);

// The reference: bicubic 1920 x 1080 to 704 x 576, NV12 in and out.
void BM_SwscaleBicubic1080pTo704x576(benchmark::State& state) {
  vqdtest::Picture& src = Source();
  SwsContext* ctx = sws_getContext(1920, 1080, AV_PIX_FMT_NV12, 704, 576, AV_PIX_FMT_NV12,
                                   SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!ctx) {
    state.SkipWithError("sws_getContext failed");
    return;
  }
  // NV12 has a full luma plane and one interleaved chroma plane of the same width and half the
  // height, hence 704 x 288 bytes for the second buffer.
  std::vector<uint8_t> dy(704 * 576), dc(704 * 288);
  const uint8_t* const in[4] = {src.luma.data(), src.chroma.data(), nullptr, nullptr};
  const int inStride[4] = {static_cast<int>(src.stride), static_cast<int>(src.stride), 0, 0};
  uint8_t* const out[4] = {dy.data(), dc.data(), nullptr, nullptr};
  const int outStride[4] = {704, 704, 0, 0};
  for (auto _ : state) {
    sws_scale(ctx, in, inStride, 0, 1080, out, outStride);
    benchmark::DoNotOptimize(dy.data());
  }
  sws_freeContext(ctx);
}
BENCHMARK(BM_SwscaleBicubic1080pTo704x576)->Unit(benchmark::kMillisecond);

void BM_MemcpyLuma1080p(benchmark::State& state) {
  vqdtest::Picture& src = Source();
  // The size is stride times height, so any padding at the line ends is copied as well.
  std::vector<uint8_t> dst(static_cast<size_t>(src.stride) * src.h);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.luma.data(), dst.size());
    benchmark::DoNotOptimize(dst.data());
    // This makes the compiler assume the copied bytes are read, so it cannot drop the memcpy.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyLuma1080p)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
