// Helpers for the library's tests, fuzz target and benchmark: an instance in aligned
// heap blocks and semi-planar test pictures.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/vqd/vqd.h"

namespace vqdtest {

// Heap bytes whose first usable byte is aligned to 128.
class Aligned {
 public:
  explicit Aligned(size_t n = 0) : buf_(n + 128) {}
  uint8_t* data() {
    auto p = reinterpret_cast<uintptr_t>(buf_.data());
    return reinterpret_cast<uint8_t*>((p + 127) & ~uintptr_t{127});
  }

 private:
  std::vector<uint8_t> buf_;
};

// An instance created into its own blocks (block bases also serve as the physical
// addresses, which only need the alignment).
struct Lib {
  VqdMemTab tab[kVqdMemTabs] = {};
  Aligned mem[kVqdMemTabs];
  void* handle = nullptr;
  int32_t rc = 0;

  explicit Lib(VqdCreateParam p = {1920, 1088, kVqdAll}) {
    rc = ZEVVQD_GetMemSize(&p, tab);
    if (rc != kVqdOk) return;
    for (uint32_t i = 0; i < kVqdMemTabs; ++i) {
      mem[i] = Aligned(tab[i].size);
      tab[i].virt = mem[i].data();
      tab[i].phys = 0x80000000u + i * 0x1000000u;
    }
    rc = ZEVVQD_Create(&p, tab, &handle);
  }

  int32_t Set(uint32_t id, uint32_t value) {
    VqdParam one{id, value};
    return ZEVVQD_SetConfig(handle, VQD_CFG_PARAM, &one, sizeof one);
  }
  uint32_t Get(uint32_t id) {
    VqdParam one{id, 0};
    ZEVVQD_GetConfig(handle, VQD_CFG_PARAM, &one, sizeof one);
    return one.value;
  }
  int32_t Apply() { return ZEVVQD_SetConfig(handle, VQD_CFG_APPLY, nullptr, 0); }
};

// A semi-planar 4:2:0 picture (chroma pairs U, V) with strides rounded up to 16.
struct Picture {
  uint32_t w, h, stride;
  Aligned luma, chroma;

  Picture(uint32_t width, uint32_t height, uint8_t y = 128, uint8_t u = 128, uint8_t v = 128)
      : w(width), h(height), stride((width + 15) / 16 * 16),
        luma(static_cast<size_t>(stride) * height),
        chroma(static_cast<size_t>(stride) * ((height + 1) / 2)) {
    std::memset(luma.data(), y, static_cast<size_t>(stride) * h);
    SetChroma(u, v);
  }
  uint8_t& Y(uint32_t x, uint32_t y) { return luma.data()[static_cast<size_t>(y) * stride + x]; }
  void SetChroma(uint8_t u, uint8_t v) {
    uint8_t* c = chroma.data();
    for (size_t i = 0; i + 1 < static_cast<size_t>(stride) * ((h + 1) / 2); i += 2) {
      c[i] = u;
      c[i + 1] = v;
    }
  }
  // 8 x 8 checkerboard of luma lo / hi.
  void Checker(uint8_t lo = 40, uint8_t hi = 200) {
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) Y(x, y) = ((x / 8 + y / 8) & 1) ? hi : lo;
  }
  // Pseudo-random luma 40..199 in cells of `cell` x `cell` pixels: detail at every scale.
  void Noise(uint32_t cell, uint32_t seed = 1) {
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        uint32_t s = seed ^ ((y / cell) * 0x9E3779B1u) ^ ((x / cell) * 0x85EBCA77u);
        s = s * 1103515245u + 12345u;
        s ^= s >> 15;
        s *= 0x2C1B3C6Du;
        Y(x, y) = static_cast<uint8_t>(40 + (s >> 16) % 160);
      }
  }
  // Box blur of radius r over the luma (edges replicated), rows then columns.
  void BoxBlur(uint32_t r) {
    std::vector<uint8_t> tmp(static_cast<size_t>(w) * h);
    const uint32_t n = 2 * r + 1;
    auto clampi = [](int64_t v, uint32_t hi) { return v < 0 ? 0u : v >= hi ? hi - 1 : uint32_t(v); };
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        uint32_t s = 0;
        for (int64_t k = -int64_t(r); k <= int64_t(r); ++k) s += Y(clampi(x + k, w), y);
        tmp[size_t(y) * w + x] = uint8_t(s / n);
      }
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        uint32_t s = 0;
        for (int64_t k = -int64_t(r); k <= int64_t(r); ++k) s += tmp[size_t(clampi(y + k, h)) * w + x];
        Y(x, y) = uint8_t(s / n);
      }
  }
  VqdImage Image() {
    VqdImage im{};
    im.format = kVqdFormatSp420;
    im.width = w;
    im.height = h;
    im.lumaStride = im.chromaStride = stride;
    im.lumaPhys = 0x10000000u;
    im.chromaPhys = 0x10000000u + stride * h;
    im.luma = luma.data();
    im.chroma = chroma.data();
    return im;
  }
};

}  // namespace vqdtest
