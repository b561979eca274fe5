/*
 * Checks the three single requests end to end on a composed scene, then the part model behind the
 * landmarks on small made-up data. The fixture builds one instance, one scene and one integral
 * buffer for each test, and requests are sent through Run so that the lengths can be bent at will.
 * The part-model tests skip the instance: one works a distance transform by hand, the other builds
 * a mixture in memory, runs it on a patch of drawn dots and then damages it to see it refused.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "algo/facedet/fd_part_model.h"
#include "algo/facedet/fd_test_util.h"

namespace {

constexpr int CW = 352, CH = 288;

// Requests on a 352 x 288 scene with the astronaut's face at 96 pixels (box `truth`).
struct Cmd : ::testing::Test {
  GreyPic astro = LoadPgm("astronaut");
  GreyPic scene;
  TrueBox truth{};
  std::unique_ptr<FdInstance> in = std::make_unique<FdInstance>(CW, CH);
  // One row and column larger than the scene, as the requests demand. The requests keep a raw
  // pointer to it, so it must not be resized while one is in use.
  std::vector<int32_t> integral = std::vector<int32_t>((CW + 1) * (CH + 1));
  void SetUp() override {
    ASSERT_EQ(astro.w, 512);
    ASSERT_NE(in->h, nullptr);
    // `truth` is filled in here with the pasted face's box, and the tests measure against it.
    scene = FaceScene(astro, LoadPgm("camera"), CW, CH, 100, 60, 96, &truth);
  }
  // Gives a request that is valid in every field, so a test can spoil one field and know what
  // caused the error. The picture must outlive the request, which stores just its pointer.
  FdCmdDetectIn DetectReq(const uint8_t* data, uint32_t sensitivity = 5) {
    FdCmdDetectIn r{};
    r.width = CW;
    r.height = CH;
    r.sensitivity = sensitivity;
    r.rules = OneRule(RegionRule(1, kWhole));
    r.data = data;
    r.integral = integral.data();
    r.integral_size = uint32_t(integral.size() * 4);
    return r;
  }
  LibResult Run(uint32_t cmd, const void* inrec, size_t inlen, void* out, size_t outlen) {
    return ZEVFD_ProcessCmd(in->h, cmd, inrec, int32_t(inlen), out, int32_t(outlen));
  }
};

TEST_F(Cmd, RequestCodesAndLengths) {
  FdCmdDetectIn r = DetectReq(scene.pix.data());
  // Detection output must be exactly 848 bytes, the leading part of FdResult.
  uint8_t out[848];
  EXPECT_EQ(ZEVFD_ProcessCmd(nullptr, FD_CMD_DETECT, &r, sizeof(r), out, 848), kFdErrNull);
  EXPECT_EQ(Run(FD_CMD_DETECT, nullptr, sizeof(r), out, 848), kFdErrNull);
  EXPECT_EQ(Run(FD_CMD_DETECT, &r, sizeof(r) - 1, out, 848), kFdErrLength);
  EXPECT_EQ(Run(FD_CMD_DETECT, &r, sizeof(r), out, 847), kFdErrLength);
  EXPECT_EQ(Run(0x4005, &r, sizeof(r), out, 848), kFdErrValue);
  // Each case spoils a single field of a valid request. The expected code therefore also shows
  // which check catches it.
  struct Case {
    const char* what;
    void (*edit)(FdCmdDetectIn&);
    LibResult rc;
  } cases[] = {
      {"null integral", [](FdCmdDetectIn& q) { q.integral = nullptr; }, kFdErrNull},
      {"short integral", [](FdCmdDetectIn& q) { q.integral_size -= 4; }, kFdErrLength},
      {"width 4097", [](FdCmdDetectIn& q) { q.width = 4097; }, kFdErrLength},
      {"sensitivity 6", [](FdCmdDetectIn& q) { q.sensitivity = 6; }, kFdErrValue},
      {"bow-tie rule", [](FdCmdDetectIn& q) { q.rules.rule[0] = RegionRule(1, {{0, 0}, {1, 1}, {1, 0}, {0, 1}}); },
       kFdErrPolygon},
  };
  for (const Case& c : cases) {
    // A fresh request for each case keeps one edit from leaking into the next.
    FdCmdDetectIn q = DetectReq(scene.pix.data());
    c.edit(q);
    EXPECT_EQ(Run(FD_CMD_DETECT, &q, sizeof(q), out, 848), c.rc) << c.what;
  }
}

TEST_F(Cmd, DetectOnTheCallersPicture) {
  FdCmdDetectIn r = DetectReq(scene.pix.data());
  FdResult out{};
  ASSERT_EQ(Run(FD_CMD_DETECT, &r, sizeof(r), &out, 848), kFdOk);
  ASSERT_EQ(out.face_count, 1);
  // The cascade's box need not match the pasted one exactly, so an overlap above 0.6 is enough.
  EXPECT_GT(IoU(Pixels(out.face[0], CW, CH), truth), 0.6);
  EXPECT_GT(out.face[0].confidence, 0);
  EXPECT_NE(out.face[0].score, kFdNoScore);
  // The last cell of an integral image is the sum of all pixels, which makes it a cheap check that
  // the whole buffer was built.
  EXPECT_EQ(integral.back(), [&] {
    int64_t s = 0;
    for (uint8_t v : scene.pix) s += v;
    return int32_t(s);
  }()) << "the integral image is built into the caller's buffer";
  // A uniform grey picture has no structure to find, so the request reports no face although it
  // ran normally.
  std::vector<uint8_t> flat(CW * CH, 128);
  r = DetectReq(flat.data());
  EXPECT_EQ(Run(FD_CMD_DETECT, &r, sizeof(r), &out, 848), kFdErrNoFace);
  EXPECT_EQ(in->h->region.present, 0) << "the instance's rule is not touched";
}

TEST_F(Cmd, BrightnessFigures) {
  FdCmdBrightnessOut out{};
  FdResult none{};
  const FdResult* p = &none;
  // The input is the address of the pointer `p`, since this request takes a pointer to a result.
  ASSERT_EQ(Run(FD_CMD_BRIGHTNESS, &p, sizeof(p), &out, sizeof(out)), kFdOk);
  EXPECT_EQ(out.one, 1u);
  EXPECT_EQ(out.has_faces, 0u);
  EXPECT_EQ(out.brightness_ref, 120);
  // With no faces there is no area, and the mean falls back to 0 rather than dividing by it.
  EXPECT_EQ(out.face_mean, 0);
  EXPECT_EQ(out.thirty, 30);
  // A face of the current frame, and one reaching outside the picture (clamped).
  in = std::make_unique<FdInstance>(512, 512);
  FdRuleList l = OneRule(RegionRule(1, kWhole));
  ASSERT_EQ(in->Set(FD_KEY_RULES, &l, sizeof(l)), kFdOk);
  // The left half is 40 and the right half 200, so a mean tells which side was measured.
  std::vector<uint8_t> pic(512 * 512);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) pic[size_t(y) * 512 + size_t(x)] = x < 256 ? 40 : 200;
  in->Load({512, 512, pic});
  FdResult frame{};
  // The brightness request reads the integral of the instance's current frame, so a frame has to
  // be processed first.
  ASSERT_EQ(in->Process(&frame), kFdOk);
  FdResult faces{};
  faces.face_count = 2;
  const float one = 1.0f;
  for (FdFace& f : faces.face) {
    std::memcpy(&f.score, &one, 4);
    // Both a real score and a confidence above 2 are needed, or Brightness would skip the face.
    f.confidence = 50;
  }
  // Face 0 lies wholly in the dark half. Face 1 runs to 1.4 across and 1.3 down, so it tests the
  // clamping.
  faces.face[0] = {0, 0, 50, 0, faces.face[0].score, 0.0f, 0.0f, 0.25f, 0.25f};
  faces.face[1] = {1, 0, 50, 0, faces.face[1].score, 0.9f, 0.8f, 0.5f, 0.5f};
  p = &faces;
  ASSERT_EQ(Run(FD_CMD_BRIGHTNESS, &p, sizeof(p), &out, sizeof(out)), kFdOk);
  EXPECT_EQ(out.has_faces, 1u);
  // Face 0: x 12..115 at 40; face 1: x 486..512 and y 460..512 (clamped) at 200.
  const int64_t a0 = int64_t(115 - 12) * (128 - 25), a1 = int64_t(512 - 486) * (512 - 460);
  // The areas are 103 x 103 = 10609 and 26 x 52 = 1352. The pooled mean is (424360 + 270400) /
  // 11961, truncated to 58, and not the 120 that averaging the two faces equally would give.
  EXPECT_EQ(out.face_mean, uint8_t((40 * a0 + 200 * a1) / (a0 + a1)));
  // The rule covers the whole picture, half at 40 and half at 200.
  EXPECT_EQ(out.search_mean, 120);
}

TEST_F(Cmd, LandmarksFindTheFaceAgain) {
  FdCmdLandmarksIn r{scene.pix.data(), CW, CH, nullptr, integral.data(), uint32_t(integral.size() * 4)};
  FdFace box{};
  box.x = float(truth.x) / CW;
  box.y = float(truth.y) / CH;
  box.w = float(truth.w) / CW;
  box.h = float(truth.h) / CH;
  r.face = &box;
  FdCmdLandmarksOut out{};
  ASSERT_EQ(Run(FD_CMD_LANDMARKS, &r, sizeof(r), &out, sizeof(out)), kFdOk);
  EXPECT_EQ(out.count, 9u);
  // Untrained parts: the landmarks only have to lie around the face.
  for (const auto& p : out.point) {
    EXPECT_GT(p[0] * CW, truth.x - truth.w / 2) << p[0];
    EXPECT_LT(p[0] * CW, truth.x + truth.w * 3 / 2) << p[0];
    EXPECT_GT(p[1] * CH, truth.y - truth.h / 2) << p[1];
    EXPECT_LT(p[1] * CH, truth.y + truth.h * 3 / 2) << p[1];
  }
  FdFace thin = box;
  thin.w = 0;
  r.face = &thin;
  // Filled with ones beforehand, so a zero count proves the request cleared the output before
  // failing.
  std::memset(&out, 0xFF, sizeof(out));
  EXPECT_EQ(Run(FD_CMD_LANDMARKS, &r, sizeof(r), &out, sizeof(out)), kFdErrFaceBox);
  EXPECT_EQ(out.count, 0u);
  FdFace away{};
  // The box itself is valid, so this error comes from the second detection finding nothing near
  // it.
  away.x = away.y = 0.8f;
  away.w = away.h = 0.1f;  // no face there
  r.face = &away;
  EXPECT_EQ(Run(FD_CMD_LANDMARKS, &r, sizeof(r), &out, sizeof(out)), kFdErrFaceBox);
  r.face = &box;
  r.integral = nullptr;
  EXPECT_EQ(Run(FD_CMD_LANDMARKS, &r, sizeof(r), &out, sizeof(out)), kFdErrNull);
  r.integral = integral.data();
  r.integral_size = 100;
  EXPECT_EQ(Run(FD_CMD_LANDMARKS, &r, sizeof(r), &out, sizeof(out)), kFdErrLength);
}

// Each output is the least f[p] + (q - p)^2 over all p, together with the p that gave it. At q = 3
// the source at 0 costs 9 and the one at 4 costs 5 + 1 = 6, so index 4 wins. At q = 2 it is 4
// against 9, and index 0 wins.
TEST(PartModel, DistanceTransformOfOneRow) {
  const double f[5] = {0, 100, 100, 100, 5};
  double d[5];
  int32_t idx[5], v[5];
  double z[6];
  FdDistance1d(f, 5, 1, d, idx, v, z);
  const double want[5] = {0, 1, 4, 6, 5};
  const int32_t wi[5] = {0, 0, 0, 4, 4};
  for (int q = 0; q < 5; ++q) {
    EXPECT_DOUBLE_EQ(d[q], want[q]) << q;
    EXPECT_EQ(idx[q], wi[q]) << q;
  }
}

// A one-component model made here: every part answers a 5 x 5 bright dot (a block
// above its eight neighbours), part 4 is the root, the others hang from it.
constexpr int kDot[kFdParts][2] = {{20, 25}, {34, 25}, {48, 25}, {62, 25}, {30, 45},
                                   {44, 45}, {58, 45}, {30, 62}, {50, 62}};

// Lays out a mixture byte by byte: the component count, then for the one component the parents,
// the 9 x 9 child table, the visiting order, the weights, the anchors and the prior. Several
// fields sit at unaligned offsets, which is why `put` copies bytes.
std::vector<uint8_t> StarMix(double weight) {
  std::vector<uint8_t> a(4 + kFdComponentBytes, 0);
  auto put = [&a](size_t at, const void* v, size_t n) { std::memcpy(&a[at], v, n); };
  const int32_t k = 1;
  put(0, &k, 4);
  for (int p = 0; p < kFdParts; ++p) a[4 + size_t(p)] = p == 4 ? kFdNoPart : 4;
  for (size_t i = 0; i < 81; ++i) a[13 + i] = kFdNoPart;
  const uint8_t order[9] = {4, 0, 1, 2, 3, 5, 6, 7, 8};
  int j = 0;
  for (int p = 0; p < kFdParts; ++p) {
    // Row 4 of the child table starts at 13 + 4 x 9 and lists the eight parts hanging from the
    // root.
    if (p != 4) a[13 + 36 + size_t(j++)] = uint8_t(p);
  }
  put(94, order, 9);
  for (int p = 0; p < kFdParts; ++p) {
    put(103 + 8 * size_t(p), &weight, 8);
    // An anchor is the part's offset from the root. Part 0 gets (20 - 30, 25 - 45) = (-10, -20),
    // and the root itself gets zero.
    const int32_t anchor[2] = {p == 4 ? 0 : kDot[p][0] - kDot[4][0], p == 4 ? 0 : kDot[p][1] - kDot[4][1]};
    put(175 + 8 * size_t(p), anchor, 8);
  }
  const double prior = 0.5;
  put(247, &prior, 8);
  return a;
}

TEST(PartModel, PlacesPartsOnDotsAndByAnchorsWhereNoDotIs) {
  const int32_t dot_part[] = {1, 15, 15, 1, 0, 0, 0, 0, 0, 0, 0, -(1 << 20), 1 << 20, INT32_MIN, 0, 0, 5, 5, 0};
  const std::vector<uint8_t> mix = StarMix(1.0);
  FdPartTables t{};
  // All nine parts share one table, so nothing but the anchors tells them apart.
  for (int p = 0; p < kFdParts; ++p) {
    t.part[p] = dot_part;
    t.words[p] = sizeof(dot_part) / 4;
  }
  t.mix = mix.data();
  t.mix_bytes = mix.size();
  auto m = std::make_unique<FdPartModel>();
  ASSERT_TRUE(FdPartModelLoad(m.get(), t));
  // Dots where the anchors say, but part 2 five pixels right, part 7 five up, none for 8.
  int drawn[kFdParts][2];
  std::memcpy(drawn, kDot, sizeof(drawn));
  drawn[2][0] += 5;
  drawn[7][1] -= 5;
  std::vector<uint8_t> patch(kFdPatchCells, 60);
  // Stops before part 8, which is left without a dot.
  for (int p = 0; p < 8; ++p) {
    for (int y = -2; y <= 2; ++y)
      for (int x = -2; x <= 2; ++x) patch[size_t(drawn[p][1] + y) * kFdPatch + size_t(drawn[p][0] + x)] = 220;
  }
  int32_t pos[kFdParts][2];
  const double score = FdPartModelRun(m.get(), patch.data(), pos);
  for (int p = 0; p < 8; ++p) {
    // A part is pulled between its dot and its anchor, so two pixels of slack are allowed.
    EXPECT_LE(std::abs(pos[p][0] - drawn[p][0]), 2) << p;
    EXPECT_LE(std::abs(pos[p][1] - drawn[p][1]), 2) << p;
  }
  // Compared relative to the root's found position, because the root may itself have settled a
  // pixel or two off its dot.
  EXPECT_EQ(pos[8][0] - pos[4][0], kDot[8][0] - kDot[4][0]) << "no dot: the anchor places it";
  EXPECT_EQ(pos[8][1] - pos[4][1], kDot[8][1] - kDot[4][1]);
  // Eight parts on their dots at full weight (-77 each), minus the deformation paid and
  // the ninth at its clear leaf, plus ln(prior).
  EXPECT_GT(score, 8 * 77.0 - 2 * 9.0 + std::log(0.5) - 1);
  EXPECT_LT(score, 9 * 77.0);

  // A malformed mixture is refused.
  std::vector<uint8_t> bad = mix;
  bad[4 + 4] = 3;  // the root gets a parent: no root left
  t.mix = bad.data();
  EXPECT_FALSE(FdPartModelLoad(m.get(), t));
  t.mix = mix.data();
  // A hundred bytes end inside the visiting order, so the component is cut short.
  t.mix_bytes = 100;
  EXPECT_FALSE(FdPartModelLoad(m.get(), t));
}

}  // namespace
