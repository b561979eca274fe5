// Test helpers: grey pictures, an instance in an aligned block, rule and shield lists.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "algo/facedet/fd_handle.h"
#include "algo/facedet/zevfd.h"

struct GreyPic {
  int w = 0, h = 0;
  std::vector<uint8_t> pix;
  uint8_t at(int x, int y) const { return pix[size_t(y) * size_t(w) + size_t(x)]; }
};

// Reads a binary PGM made from the Debian test pictures at build time.
inline GreyPic LoadPgm(const std::string& name) {
  GreyPic g;
  const std::string path = std::string(FD_PICTURES) + "/" + name + ".pgm";
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return g;
  int maxv = 0;
  if (std::fscanf(f, "P5 %d %d %d", &g.w, &g.h, &maxv) == 3 && maxv == 255) {
    std::fgetc(f);
    g.pix.resize(size_t(g.w) * size_t(g.h));
    if (std::fread(g.pix.data(), 1, g.pix.size(), f) != g.pix.size()) g.pix.clear();
  }
  std::fclose(f);
  if (g.pix.empty()) g.w = g.h = 0;
  return g;
}

// Bilinear resample of a region of `src` to w x h.
inline GreyPic Resample(const GreyPic& src, double sx, double sy, double sw, double sh, int w, int h) {
  GreyPic o;
  o.w = w;
  o.h = h;
  o.pix.resize(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double fx = sx + (x + 0.5) * sw / w - 0.5, fy = sy + (y + 0.5) * sh / h - 0.5;
      fx = std::min(std::max(fx, 0.0), double(src.w - 1));
      fy = std::min(std::max(fy, 0.0), double(src.h - 1));
      const int x0 = int(fx), y0 = int(fy);
      const int x1 = std::min(x0 + 1, src.w - 1), y1 = std::min(y0 + 1, src.h - 1);
      const double ax = fx - x0, ay = fy - y0;
      const double v = (1 - ay) * ((1 - ax) * src.at(x0, y0) + ax * src.at(x1, y0)) +
                       ay * ((1 - ax) * src.at(x0, y1) + ax * src.at(x1, y1));
      o.pix[size_t(y) * size_t(w) + size_t(x)] = uint8_t(std::min(255.0, v + 0.5));
    }
  }
  return o;
}

// Pastes `patch` into `dst` at (x, y).
inline void Paste(GreyPic* dst, const GreyPic& patch, int x, int y) {
  for (int r = 0; r < patch.h; ++r) {
    for (int c = 0; c < patch.w; ++c) {
      if (x + c >= 0 && x + c < dst->w && y + r >= 0 && y + r < dst->h) {
        dst->pix[size_t(y + r) * size_t(dst->w) + size_t(x + c)] = patch.at(c, r);
      }
    }
  }
}

// An instance in a 128-aligned block of its own.
struct FdInstance {
  std::unique_ptr<uint8_t, void (*)(void*)> mem{nullptr, std::free};
  FdHandle* h = nullptr;
  uint8_t* data = nullptr;                               // 16-aligned picture buffer
  std::unique_ptr<uint8_t, void (*)(void*)> pic{nullptr, std::free};
  FdImage img{};

  explicit FdInstance(int w, int h) {
    img.width = uint16_t(w);
    img.height = uint16_t(h);
    MemTab t{};
    if (ZEVFD_GetMemSize(&img, &t) != kFdOk) return;
    mem.reset(static_cast<uint8_t*>(std::aligned_alloc(128, (t.size + 127) / 128 * 128)));
    t.base = mem.get();
    if (ZEVFD_Create(&img, &t, &this->h) != kFdOk) this->h = nullptr;
    pic.reset(static_cast<uint8_t*>(std::aligned_alloc(16, (size_t(w) * size_t(h) + 15) / 16 * 16)));
    data = pic.get();
    img.data = data;
  }
  void Load(const GreyPic& g) { std::memcpy(data, g.pix.data(), size_t(g.w) * size_t(g.h)); }
  LibResult Process(FdResult* r, uint32_t frame = 0) {
    return ZEVFD_Process(h, &img, &frame, 0, r, int32_t(sizeof(FdResult)));
  }
  LibResult Set(uint32_t key, const void* rec, size_t len) { return ZEVFD_SetConfig(h, key, rec, int32_t(len)); }
  LibResult Get(uint32_t key, void* rec, size_t len) { return ZEVFD_GetConfig(h, key, rec, int32_t(len)); }
  LibResult Param(uint32_t id, int32_t v) {
    FdLibInsideParam p{id, v};
    return Set(FD_KEY_PARAM, &p, sizeof(p));
  }
};

// A region rule over the unit-square polygon `v` (n points), size filter on.
inline IvsRule RegionRule(uint8_t id, const std::vector<std::pair<float, float>>& v) {
  IvsRule r{};
  r.ID = id;
  r.enable = 1;
  r.rule_type = 1;
  r.size_filter = 1;
  r.max_box.width = 1.0f;
  r.max_box.height = 1.0f;
  r.vertex_num = uint32_t(v.size());
  for (size_t k = 0; k < v.size() && k < 10; ++k) {
    r.vertex[k].x = v[k].first;
    r.vertex[k].y = v[k].second;
  }
  return r;
}

inline const std::vector<std::pair<float, float>> kWhole = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

inline FdRuleList OneRule(const IvsRule& r) {
  FdRuleList l{};
  l.count = 1;
  l.rule[0] = r;
  return l;
}

// The astronaut's face (its true box in astronaut.png is 168, 59, 110 x 110) cut with
// a margin of 20 pixels: the face fills 110 / 150 of the patch.
inline constexpr int kFaceCut[4] = {148, 39, 150, 150};
inline constexpr double kFaceShare = 110.0 / 150.0;

struct TrueBox {
  int x, y, w, h;
};

// A picture of w x h: the camera picture as background, the face pasted so that the
// face itself is `face` pixels wide with its top-left at (x, y).
inline GreyPic FaceScene(const GreyPic& astro, const GreyPic& camera, int w, int h, int x, int y, int face,
                         TrueBox* truth = nullptr) {
  GreyPic bg = Resample(camera, 0, 0, camera.w, camera.h, w, h);
  const int patch = int(face / kFaceShare + 0.5);
  const int margin = (patch - face) / 2;
  GreyPic p = Resample(astro, kFaceCut[0], kFaceCut[1], kFaceCut[2], kFaceCut[3], patch, patch);
  Paste(&bg, p, x - margin, y - margin);
  if (truth) *truth = {x, y, face, face};
  return bg;
}

inline double IoU(const TrueBox& a, const TrueBox& b) {
  const int iw = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const int ih = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  if (iw <= 0 || ih <= 0) return 0;
  const double inter = double(iw) * ih;
  return inter / (double(a.w) * a.h + double(b.w) * b.h - inter);
}

// The face box of a result record in pixels.
inline TrueBox Pixels(const FdFace& f, int w, int h) {
  return {int(f.x * w + 0.5f), int(f.y * h + 0.5f), int(f.w * w + 0.5f), int(f.h * h + 0.5f)};
}
