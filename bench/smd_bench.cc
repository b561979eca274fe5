// The motion detector's frame against OpenCV's background subtractor and contour
// finder on the same frames: walk_lr at 160 x 120, two rules, one thread; and the
// stream metadata of a busy frame (30 targets, 8 rules, an alarm) as PS and RTP.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/background_segm.hpp>

#include <cstdint>
#include <vector>

#include "algo/ivs_rule_make.h"
#include "algo/smd/smd.h"
#include "analysis/meta/meta_stream_pack.h"
#include "tests/scene/scene.h"

namespace {

// The 320 frames of 160 x 120 grey take about 6.1 MB, and they stay in memory so that the timed
// loops do no rendering.
constexpr int kW = 160, kH = 120, kFrames = 320;

// The first caller renders the whole set and later callers get the same vectors, so both detectors
// see identical pixels. Call it before the timed loop, or the rendering is measured too.
const std::vector<std::vector<uint8_t>>& Frames() {
  static const std::vector<std::vector<uint8_t>> frames = [] {
    std::vector<std::vector<uint8_t>> f(kFrames, std::vector<uint8_t>(kW * kH));
    const Scene* s = SceneFind("walk_lr");
    for (int n = 0; n < kFrames; ++n) SceneRenderGrey(*s, static_cast<uint32_t>(n), kW, kH, f[n].data());
    return f;
  }();
  return frames;
}

void BM_SmdProcess(benchmark::State& state) {
  const auto& frames = Frames();
  SmdPicture pic{};
  pic.image_width = kW;
  pic.image_height = kH;
  uint32_t size = 0;
  // The size has to be asked for before Create, because the caller supplies the memory. `mem` must
  // outlive every use of `h`.
  ZEVSMD_GetMemSize(&pic, &size);
  std::vector<uint8_t> mem(size), chroma(kW * kH / 2, 128);
  MemTab tab{size, 128, mem.data()};
  SmdHandle* h = nullptr;
  ZEVSMD_Create(&pic, &tab, &h);
  SmdRuleList rules{};
  rules.rule_num = 2;
  rules.rule[0] = IvsMakeLine(1, {0.5f, 0.2f}, {0.5f, 0.9f}, 1);
  rules.rule[1] = IvsMakeRegion(2, 0.6f, 0.3f, 0.95f, 0.95f, 2000);
  ZEVSMD_SetConfig(h, SMD_KEY_SET_RULES, &rules, sizeof rules);
  SmdResult res{};
  int32_t t = 40;
  size_t n = 0;
  for (auto _ : state) {
    // Only plane pointers change between iterations. After frame 319 the index wraps to 0, so the
    // scene jumps back to its start while the detector keeps its learned state.
    pic.plane[0] = frames[n % kFrames].data();
    pic.plane[1] = chroma.data();
    benchmark::DoNotOptimize(ZEVSMD_Process(h, &pic, &t, 0, &res, sizeof res));
    ++n;
  }
}
BENCHMARK(BM_SmdProcess);

void BM_OpenCvMog2Contours(benchmark::State& state) {
  // OpenCV may otherwise spread the work over several cores, which would spoil the comparison with
  // one thread.
  cv::setNumThreads(1);
  const auto& frames = Frames();
  // History is 500 frames and the variance threshold 16. With shadow detection off the mask holds
  // only 0 and 255; shadow pixels would otherwise be grey, and findContours counts every non-zero
  // pixel as foreground.
  auto mog = cv::createBackgroundSubtractorMOG2(500, 16, false);
  cv::Mat mask;
  std::vector<std::vector<cv::Point>> contours;
  size_t n = 0;
  for (auto _ : state) {
    // This Mat is a header over the stored frame, without a copy. The cast is there because the
    // constructor takes a non-const pointer; the frame is only used as input.
    cv::Mat in(kH, kW, CV_8UC1, const_cast<uint8_t*>(frames[n % kFrames].data()));
    mog->apply(in, mask);
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    benchmark::DoNotOptimize(contours.size());
    ++n;
  }
}
BENCHMARK(BM_OpenCvMog2Contours);

// One frame's metadata both ways, as the stream packers ask for it.
void BM_SmdMetaPackPsRtp(benchmark::State& state) {
  SmdResult res{};
  res.alarm = 1;
  res.rule_id = 1;
  res.event_type = 1;
  res.target_num = kSmdMaxTargets;
  for (int i = 0; i < kSmdMaxTargets; ++i) {
    res.target[i].id = 1000 + i;
    res.target[i].kind = 3;
    // At the last of the 30 targets the first two values reach 0.87 and 0.58, so even with 0.1 and
    // 0.25 added they stay below 1.
    res.target[i].box = {0.03f * i, 0.02f * i, 0.1f, 0.25f};
  }
  SmdRuleList rules{};
  rules.rule_num = 8;
  for (int i = 0; i < 4; ++i) {
    // Each pass fills two slots, a line and then a region: i = 3 writes slots 6 and 7 with ids 7
    // and 8.
    rules.rule[2 * i] = IvsMakeLine(static_cast<uint8_t>(2 * i + 1), {0.1f * i, 0.2f}, {0.1f * i, 0.9f}, 1);
    rules.rule[2 * i + 1] = IvsMakeRegion(static_cast<uint8_t>(2 * i + 2), 0.1f, 0.1f, 0.5f, 0.5f, 2000);
  }
  MetaStreamPack pack;
  MetaStreamPackCreate(&pack);
  const MetaStreamRecords in{&res.target_num, &rules, &res};
  const MetaStreamFrame f{90000, 7, {}};
  std::vector<uint8_t> out(608256);
  uint32_t len = 0;
  MetaPackFailure fail;
  for (auto _ : state) {
    // Both packers write from the start of `out`, so the second overwrites the first, and the
    // reported time is the sum of the two.
    benchmark::DoNotOptimize(MetaStreamPackPs(&pack, in, f, out.data(), kSmdMetaPsRoom, &len, &fail));
    benchmark::DoNotOptimize(MetaStreamPackRtp(&pack, in, f, out.data(), 608256, &len, &fail));
  }
}
BENCHMARK(BM_SmdMetaPackPsRtp);

}  // namespace

BENCHMARK_MAIN();
