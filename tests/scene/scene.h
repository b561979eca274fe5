// Deterministic test scenes: frame n of a named scene at any size, as a grey plane or
// NV12. Integer arithmetic and a seeded xorshift only, so every build draws the same
// pixels. Positions and sizes are in thousandths of the picture.
#pragma once

#include <cstdint>
#include <string_view>

enum class SceneShape : uint8_t { kRect, kPerson };
enum class ScenePath : uint8_t { kStraight, kBackForth };

struct SceneObject {
  SceneShape shape;
  ScenePath path;
  int16_t x0, y0, x1, y1;   // centre at the start and at the end of a pass (per mille)
  int16_t w, h;             // size (per mille)
  uint8_t grey;
  uint32_t enter, leave;    // first frame drawn, first frame no longer drawn
  uint32_t pass;            // frames from start to end
};

struct Scene {
  std::string_view name;
  bool texture;
  uint8_t noise;       // pixel noise amplitude (+-)
  uint8_t ramp_div;    // lighting rises by 1 every ramp_div frames (0: none)
  bool shake;
  uint32_t seed;
  int object_count;
  const SceneObject* objects;
};

// The scene of that name (empty, walk_lr, walk_back, stand_on_line, enter_region,
// two_cross, light_ramp, shake, many), or null.
const Scene* SceneFind(std::string_view name);

struct SceneBox {
  int left, top, right, bottom;  // pixels, inclusive
};

// Where object i is in frame n (false when it is not drawn in that frame).
bool SceneObjectBox(const Scene& s, int i, uint32_t n, int w, int h, SceneBox* box);

// Frame n into a w x h grey plane (row stride w).
void SceneRenderGrey(const Scene& s, uint32_t n, int w, int h, uint8_t* out);

// Frame n as NV12: the grey plane, then w x h / 2 bytes of interleaved chroma (128).
void SceneRenderNv12(const Scene& s, uint32_t n, int w, int h, uint8_t* out);
