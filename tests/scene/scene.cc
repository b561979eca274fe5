/*
 * Draws numbered frames of built-in scenes and reports where their objects are. SceneFind returns
 * an entry of the constant table, which the caller passes to the other functions. A grey frame is
 * built in a fixed order: background with shake and light, then the objects, then noise over both.
 * Centre places an object from the frame number alone, for drawing and for SceneObjectBox alike.
 * No state passes from one frame to the next, so frames can be drawn in any order.
 */
#include "tests/scene/scene.h"

#include <algorithm>
#include <cstring>

namespace {

using Sh = SceneShape;
using Pa = ScenePath;

// As a `leave` value it keeps the object in the scene to the end, since the tests are n < leave.
constexpr uint32_t kNever = 0xFFFFFFFF;

// A person walks 1 pixel a frame across 160 columns: from off the left edge to off the
// right one in about 200 frames, after the 100 warm-up frames.
constexpr SceneObject kWalkLr[] = {
    {Sh::kPerson, Pa::kStraight, -60, 550, 1060, 550, 80, 280, 210, 110, kNever, 180}};
constexpr SceneObject kWalkBack[] = {
    {Sh::kPerson, Pa::kBackForth, 150, 550, 850, 550, 80, 280, 210, 110, kNever, 120}};
// Sways about the line at x = 500 without crossing it.
constexpr SceneObject kStandOnLine[] = {
    {Sh::kPerson, Pa::kBackForth, 470, 550, 530, 550, 80, 280, 210, 110, kNever, 12}};
constexpr SceneObject kEnterRegion[] = {
    {Sh::kPerson, Pa::kStraight, -60, 600, 700, 600, 90, 300, 210, 110, kNever, 140}};
constexpr SceneObject kTwoCross[] = {
    {Sh::kPerson, Pa::kStraight, -60, 450, 1060, 450, 80, 280, 210, 20, kNever, 200},
    {Sh::kPerson, Pa::kStraight, 1060, 650, -60, 650, 80, 280, 40, 20, kNever, 200}};

// A function cannot return a plain array, so the struct carries it out of MakeMany.
struct ManyTable {
  SceneObject obj[61];
};

constexpr ManyTable MakeMany() {
  ManyTable t{};
  for (int i = 0; i < 61; ++i) {
    // Eleven columns by six rows, the last row holding six objects: i = 60 is column 5, row 5,
    // centred at (500, 895). Each moves 30 thousandths to the right and back.
    const int col = i % 11, row = i / 11;
    const auto x = static_cast<int16_t>(45 + col * 91);
    const auto y = static_cast<int16_t>(70 + row * 165);
    t.obj[i] = {Sh::kRect, Pa::kBackForth, x, y, static_cast<int16_t>(x + 30), y, 45, 70,
                static_cast<uint8_t>(200 + (i % 4) * 10), 110, kNever, 40};
  }
  return t;
}
constexpr ManyTable kMany = MakeMany();

// Each object_count must match the length of its array, as nothing else bounds the index.
constexpr Scene kScenes[] = {
    {"empty", true, 2, 0, false, 1, 0, nullptr},
    {"walk_lr", true, 2, 0, false, 2, 1, kWalkLr},
    {"walk_back", true, 2, 0, false, 3, 1, kWalkBack},
    {"stand_on_line", true, 2, 0, false, 4, 1, kStandOnLine},
    {"enter_region", true, 2, 0, false, 5, 1, kEnterRegion},
    {"two_cross", true, 2, 0, false, 6, 2, kTwoCross},
    {"light_ramp", true, 2, 24, false, 7, 0, nullptr},
    {"shake", true, 2, 0, true, 8, 0, nullptr},
    {"many", true, 2, 0, false, 9, 61, kMany.obj},
};

// Camera shake: a fixed cycle of whole-pixel offsets.
constexpr int kShake[8][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {0, -1}, {1, -1}};

// Needs a non-zero state, because zero maps to itself.
uint32_t XorShift(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

int Background(const Scene& s, int x, int y, int w) {
  // A ramp from 70 at the left to just under 120 at the right; the texture adds an 8-pixel
  // checkerboard of 14 and a fine pattern of 0 to 7.
  int v = 70 + x * 50 / w;
  if (s.texture) v += (((x >> 3) + (y >> 3)) & 1) * 14 + ((x * 7 + y * 3) & 7);
  return v;
}

void FillRect(uint8_t* out, int w, int h, int l, int t, int r, int b, uint8_t g) {
  // Bounds are inclusive. After clipping, a rectangle wholly outside has its start beyond its end,
  // and the loops draw nothing.
  l = std::max(l, 0);
  t = std::max(t, 0);
  r = std::min(r, w - 1);
  b = std::min(b, h - 1);
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) out[y * w + x] = g;
}

// Centre of the object in pixels at frame n.
void Centre(const SceneObject& o, uint32_t n, int w, int h, int* cx, int* cy) {
  // Callers check n >= enter first; the unsigned difference would wrap otherwise.
  const auto t = static_cast<int64_t>(n - o.enter);
  const int64_t pass = std::max<uint32_t>(o.pass, 1);
  int64_t num;  // progress in 1/pass steps, 0 .. pass
  if (o.path == ScenePath::kStraight) {
    // A straight path ends at its last point, and the object stays there until `leave`.
    num = std::min(t, pass);
  } else {
    // One cycle is there and back: with pass = 120, frame 150 after entry gives 240 - 150 = 90, on
    // the way back.
    const int64_t p = t % (2 * pass);
    num = p <= pass ? p : 2 * pass - p;
  }
  // Division comes last to keep precision. Halfway through walk_lr, x is -60 * 180 + 1120 * 90 =
  // 90000, which at width 1920 becomes 90000 * 1920 / 180000 = 960.
  const int64_t x = o.x0 * pass + (o.x1 - o.x0) * num, y = o.y0 * pass + (o.y1 - o.y0) * num;
  *cx = static_cast<int>(x * w / (1000 * pass));
  *cy = static_cast<int>(y * h / (1000 * pass));
}

void DrawObject(const SceneObject& o, uint32_t n, int w, int h, uint8_t* out) {
  int cx, cy;
  Centre(o, n, w, h, &cx, &cy);
  // Half sizes, hence 2000: 80 thousandths of 1920 give 76, so the box is 2 * 76 + 1 = 153 pixels
  // wide. The minimum of 1 keeps objects visible in small pictures.
  const int hw = std::max(1, o.w * w / 2000), hh = std::max(1, o.h * h / 2000);
  const SceneBox b{cx - hw, cy - hh, cx + hw, cy + hh};
  if (o.shape == SceneShape::kRect) {
    FillRect(out, w, h, b.left, b.top, b.right, b.bottom, o.grey);
    return;
  }
  const int height = b.bottom - b.top + 1;
  const int head = height / 6, torso = height * 4 / 10;
  const int head_hw = std::max(1, hw / 2);
  FillRect(out, w, h, cx - head_hw, b.top, cx + head_hw, b.top + head, o.grey);
  FillRect(out, w, h, b.left, b.top + head + 1, b.right, b.top + head + torso, o.grey);
  // Legs swing by up to a quarter of the width, in a 16-frame step cycle.
  const int phase = static_cast<int>((n - o.enter) % 16);
  // The factor runs from -4 at phase 0 through 0 at phase 4 to 4 at phase 8 and back; the legs
  // move in opposite directions.
  const int swing = (phase < 8 ? phase - 4 : 12 - phase) * hw / 8;
  const int leg_top = b.top + head + torso + 1, leg_w = std::max(1, hw / 2);
  FillRect(out, w, h, cx - leg_w - swing, leg_top, cx - swing, b.bottom, o.grey);
  FillRect(out, w, h, cx + swing, leg_top, cx + swing + leg_w, b.bottom, o.grey);
}

}  // namespace

const Scene* SceneFind(std::string_view name) {
  for (const Scene& s : kScenes)
    if (s.name == name) return &s;
  return nullptr;
}

bool SceneObjectBox(const Scene& s, int i, uint32_t n, int w, int h, SceneBox* box) {
  if (i < 0 || i >= s.object_count) return false;
  const SceneObject& o = s.objects[i];
  if (n < o.enter || n >= o.leave) return false;
  int cx, cy;
  Centre(o, n, w, h, &cx, &cy);
  // The same arithmetic as in DrawObject; change both together, or the reported box no longer
  // matches the pixels. The box is not clipped to the picture.
  const int hw = std::max(1, o.w * w / 2000), hh = std::max(1, o.h * h / 2000);
  *box = {cx - hw, cy - hh, cx + hw, cy + hh};
  return true;
}

void SceneRenderGrey(const Scene& s, uint32_t n, int w, int h, uint8_t* out) {
  // Shake and light change only the background; objects keep their place and grey.
  const int sx = s.shake ? kShake[n % 8][0] : 0, sy = s.shake ? kShake[n % 8][1] : 0;
  const int light = s.ramp_div ? static_cast<int>(n / s.ramp_div) : 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out[y * w + x] = static_cast<uint8_t>(
        std::clamp(Background(s, x + sx, y + sy, w) + light, 0, 255));
  for (int i = 0; i < s.object_count; ++i) {
    const SceneObject& o = s.objects[i];
    if (n >= o.enter && n < o.leave) DrawObject(o, n, w, h, out);
  }
  if (s.noise == 0) return;
  // Mixing the scene's seed with the frame number gives each frame its own noise, repeatable
  // without drawing the earlier frames.
  uint32_t st = s.seed * 2654435761u ^ (n + 1) * 0x9E3779B9u;
  if (st == 0) st = 1;
  const uint32_t span = 2u * s.noise + 1;
  for (int i = 0; i < w * h; ++i) {
    // With noise 2 the span is 5, so the remainder 0 to 4 becomes -2 to 2.
    const int v = out[i] + static_cast<int>(XorShift(st) % span) - s.noise;
    out[i] = static_cast<uint8_t>(std::clamp(v, 0, 255));
  }
}

void SceneRenderNv12(const Scene& s, uint32_t n, int w, int h, uint8_t* out) {
  SceneRenderGrey(s, n, w, h, out);
  std::memset(out + static_cast<size_t>(w) * h, 128, static_cast<size_t>(w) * h / 2);
}
