// The display stand-in's work for one screenshot or zero-channel picture, against
// references in the same run: composing a 1920x1080 screen of 16 windows, the full
// menu layer and the cursor, against libswscale scaling the same 16 pictures; and a
// full-screen GUI copy of the 2D engine against memcpy of the same 4,147,200 bytes.
#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mpi_tde.h"
#include "platform/physmem.h"
#include "bench/bench_picture.h"
#include "platform/pic_draw.h"
#include "platform/vo_compose.h"

namespace {

constexpr uint32_t kCamW = 1280, kCamH = 720, kWinW = 480, kWinH = 270;

// The result borrows the planes of `s` and keeps its strides, so writing to it writes into the
// screen and `s` must outlive it. Windows run left to right, four to a row: k = 6 gives x = 960, y
// = 270. In NV12 a chroma row serves two luma rows, hence y / 2 (135), but its interleaved pairs
// take as many bytes as the luma, so x is not halved.
VIDEO_FRAME_S Window(const VIDEO_FRAME_S& s, uint32_t k) {
  VIDEO_FRAME_S f = s;
  const uint32_t x = (k % 4) * kWinW, y = (k / 4) * kWinH;
  f.u32Width = kWinW;
  f.u32Height = kWinH;
  f.pVirAddr[0] = static_cast<uint8_t*>(s.pVirAddr[0]) + y * s.u32Stride[0] + x;
  f.pVirAddr[1] = static_cast<uint8_t*>(s.pVirAddr[1]) + (y / 2) * s.u32Stride[1] + x;
  return f;
}

void BM_ComposeScreen16WindowsMenuCursor(benchmark::State& state) {
  BenchPicture cam(kCamW, kCamH), screen(1920, 1080);
  plat::DrawPattern(cam.frame, 0, 0, true);
  // 0x8000 sets only the alpha bit of ARGB1555; the cursor and the 800 x 500 menu rectangle leave
  // it clear, so the blend meets both kinds of pixel.
  std::vector<uint16_t> menu(1920 * 1080, 0x8000), cursor(32 * 32, 0x7FFF);
  for (uint32_t y = 100; y < 600; ++y)
    for (uint32_t x = 100; x < 900; ++x) menu[y * 1920 + x] = 0x7C00;
  const HIFB_ALPHA_S alpha{1, 0, 255, 0, 128, 0};
  for (auto _ : state) {
    // Painted back to front: background, windows, menu, cursor. The 4 x 4 windows cover the whole
    // screen, so each pass overwrites the last one's blending.
    plat::FillPicture(screen.frame, 16, 128);
    for (uint32_t k = 0; k < 16; ++k)
      plat::ScalePicture(cam.frame, {0, 0, kCamW, kCamH}, Window(screen.frame, k));
    // Layer strides are in bytes, two per pixel: 3840 here, 64 for the cursor.
    plat::BlendArgbLayer(reinterpret_cast<const uint8_t*>(menu.data()), 1920 * 2, 1920, 1080, alpha, {0, 0},
                         screen.frame);
    plat::BlendArgbLayer(reinterpret_cast<const uint8_t*>(cursor.data()), 64, 32, 32, alpha, {1000, 500},
                         screen.frame);
    benchmark::DoNotOptimize(screen.bytes.data());
  }
}
BENCHMARK(BM_ComposeScreen16WindowsMenuCursor)->Unit(benchmark::kMillisecond);

void BM_SwscaleSame16Pictures(benchmark::State& state) {
  BenchPicture cam(kCamW, kCamH), screen(1920, 1080);
  plat::DrawPattern(cam.frame, 0, 0, true);
  // One context serves all 16 pictures because their sizes agree, and its set-up stays outside the
  // timed loop. SWS_POINT picks the nearest sample without filtering.
  SwsContext* sws = sws_getContext(kCamW, kCamH, AV_PIX_FMT_NV12, kWinW, kWinH, AV_PIX_FMT_NV12, SWS_POINT, nullptr,
                                   nullptr, nullptr);
  const uint8_t* src[2] = {static_cast<uint8_t*>(cam.frame.pVirAddr[0]), static_cast<uint8_t*>(cam.frame.pVirAddr[1])};
  const int srcStride[2] = {static_cast<int>(kCamW), static_cast<int>(kCamW)};
  for (auto _ : state) {
    for (uint32_t k = 0; k < 16; ++k) {
      const VIDEO_FRAME_S w = Window(screen.frame, k);
      uint8_t* dst[2] = {static_cast<uint8_t*>(w.pVirAddr[0]), static_cast<uint8_t*>(w.pVirAddr[1])};
      // The stride is the screen's, not the window's 480, so each row lands below the previous
      // one.
      const int dstStride[2] = {1920, 1920};
      sws_scale(sws, src, srcStride, 0, kCamH, dst, dstStride);
    }
    benchmark::DoNotOptimize(screen.bytes.data());
  }
  sws_freeContext(sws);
}
BENCHMARK(BM_SwscaleSame16Pictures)->Unit(benchmark::kMillisecond);

// A GUI surface and a menu layer of 1920 x 1080 ARGB1555 in a physical memory file.
struct TdeFixture {
  std::string dir;
  TDE2_SURFACE_S gui{}, layer{};
  TdeFixture() {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/dispbenchXXXXXX";
    dir = mkdtemp(tmpl);
    plat::PhysCreate(dir + "/phys", 16u << 20);
    uint32_t a = 0, b = 0;
    plat::PhysAlloc("gui", 1920 * 1080 * 2, 4096, &a);
    plat::PhysAlloc("layer", 1920 * 1080 * 2, 4096, &b);
    // The stride of 3840 is 1920 pixels of two bytes. Both surfaces together need 8,294,400 bytes,
    // which fit in the 16 MiB.
    gui = {a, TDE2_COLOR_FMT_ARGB1555, 1080, 1920, 3840, 0, 0, 1, 0, 0, 255};
    layer = gui;
    layer.u32PhyAddr = b;
  }
  ~TdeFixture() {
    plat::PhysDetach();
    std::remove((dir + "/phys").c_str());
    // rmdir takes only an empty directory, so the file goes first.
    rmdir(dir.c_str());
  }
};

void BM_TdeFullScreenCopy(benchmark::State& state) {
  TdeFixture f;
  const TDE2_RECT_S all{0, 0, 1920, 1080};
  for (auto _ : state) {
    const TDE_HANDLE h = HI_TDE2_BeginJob();
    HI_TDE2_QuickCopy(h, &f.gui, &all, &f.layer, &all);
    HI_TDE2_EndJob(h, HI_FALSE, HI_TRUE, 100);
  }
}
BENCHMARK(BM_TdeFullScreenCopy)->Unit(benchmark::kMillisecond);

void BM_MemcpyFullScreen(benchmark::State& state) {
  // 1920 x 1080 x 2 bytes, one full ARGB1555 screen; both buffers are filled before timing starts.
  std::vector<uint8_t> a(4147200, 0x80), b(4147200);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_MemcpyFullScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
