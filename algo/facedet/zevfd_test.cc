/*
 * Tests the library's entry points and the way a result's face list is put together. Setup tests
 * cover sizes, alignment and the order of error checks, using pictures without pixels. The fixture
 * tests run a real instance on a flat grey picture through processing, configuration and
 * callbacks. The last part calls the two result writers directly with made-up tracks and
 * detections, so slot counts can be checked without depending on the detector.
 */
#include "algo/facedet/zevfd.h"

#include <gtest/gtest.h>

#include <vector>

#include "algo/facedet/fd_result.h"
#include "algo/facedet/fd_test_util.h"

namespace {

// Leaves data null, which is enough for GetMemSize and Create because neither looks at the pixels.
FdImage Pic(uint16_t w, uint16_t h, uint32_t format = 0) {
  FdImage p{};
  p.width = w;
  p.height = h;
  p.format = format;
  return p;
}

TEST(ZevfdSetup, GetMemSizeChecksInOrder) {
  MemTab t{};
  FdImage p = Pic(480, 320);
  EXPECT_EQ(ZEVFD_GetMemSize(nullptr, &t), kFdErrNull);
  EXPECT_EQ(ZEVFD_GetMemSize(&p, nullptr), kFdErrNull);
  ASSERT_EQ(ZEVFD_GetMemSize(&p, &t), kFdOk);
  // A lower bound only: the block must exceed seven bytes per pixel, here 1,075,200.
  EXPECT_GT(t.size, 480u * 320u * 7u);
  EXPECT_EQ(t.alignment, 128u);
  EXPECT_EQ(t.base, nullptr);
  // 2576 is a multiple of 16 but over the limit of 2560, while 488 is under it but no multiple.
  // The last case is wrong in format and size, and expects the format error.
  struct Case {
    FdImage pic;
    LibResult rc;
  } cases[] = {{Pic(488, 320), kFdErrSize}, {Pic(480, 2561), kFdErrSize}, {Pic(2576, 320), kFdErrSize},
               {Pic(2560, 2560), kFdOk},    {Pic(480, 320, 1), kFdErrValue}, {Pic(488, 2561, 1), kFdErrValue}};
  for (const Case& c : cases) EXPECT_EQ(ZEVFD_GetMemSize(&c.pic, &t), c.rc) << c.pic.width << "x" << c.pic.height;
}

TEST(ZevfdSetup, CreateNeedsTheWholeAlignedBlock) {
  FdImage p = Pic(352, 288);
  MemTab t{};
  ASSERT_EQ(ZEVFD_GetMemSize(&p, &t), kFdOk);
  const uint32_t need = t.size;
  // aligned_alloc wants a size that is a multiple of the alignment. Rounding this way also leaves
  // at least 128 spare bytes, so the block shifted by 8 below still lies inside: 1000 would become
  // 1152.
  std::unique_ptr<uint8_t, void (*)(void*)> mem(static_cast<uint8_t*>(std::aligned_alloc(128, (need + 255) / 128 * 128)), std::free);
  FdHandle* h = nullptr;
  // One byte short must already fail.
  MemTab b{need - 1, 128, mem.get()};
  EXPECT_EQ(ZEVFD_Create(&p, &b, &h), kFdErrLength);
  // Eight bytes off breaks the 16-byte rule although the size is sufficient.
  b = {need, 128, mem.get() + 8};
  EXPECT_EQ(ZEVFD_Create(&p, &b, &h), kFdErrLength);
  b = {need, 128, nullptr};
  EXPECT_EQ(ZEVFD_Create(&p, &b, &h), kFdErrNull);
  FdImage grey1 = Pic(352, 288, 1);
  b = {need, 128, mem.get()};
  EXPECT_EQ(ZEVFD_Create(&grey1, &b, &h), kFdErrValue);
  FdImage wide = Pic(360, 288);
  EXPECT_EQ(ZEVFD_Create(&wide, &b, &h), kFdErrSize);
  // None of the five refused calls may have written the handle.
  EXPECT_EQ(h, nullptr);
  ASSERT_EQ(ZEVFD_Create(&p, &b, &h), kFdOk);
  EXPECT_EQ(static_cast<void*>(h), mem.get());
}

// Builds a new instance for each test, so rules, parameters and callbacks do not carry over from
// one to the next.
struct Zevfd : ::testing::Test {
  std::unique_ptr<FdInstance> in = std::make_unique<FdInstance>(352, 288);
  void SetUp() override {
    ASSERT_NE(in->h, nullptr);
    // A uniform picture has no structure, so the tests can expect zero faces.
    std::memset(in->data, 100, 352 * 288);
  }
  // Kept out of SetUp so that a test can first see the error for a missing rule. A failed ASSERT
  // here ends only this helper, not the calling test.
  void Ready() {
    FdRuleList l = OneRule(RegionRule(1, kWhole));
    ASSERT_EQ(in->Set(FD_KEY_RULES, &l, sizeof(l)), kFdOk);
  }
};

TEST_F(Zevfd, ProcessChecksInOrder) {
  FdResult r{};
  EXPECT_EQ(in->Process(&r), kFdErrRule) << "no rule yet";
  Ready();
  const uint32_t frame = 0;
  FdImage bad = in->img;
  EXPECT_EQ(ZEVFD_Process(nullptr, &in->img, &frame, 0, &r, sizeof(r)), kFdErrNull);
  EXPECT_EQ(ZEVFD_Process(in->h, nullptr, &frame, 0, &r, sizeof(r)), kFdErrNull);
  EXPECT_EQ(ZEVFD_Process(in->h, &in->img, &frame, 0, nullptr, sizeof(r)), kFdErrNull);
  EXPECT_EQ(ZEVFD_Process(in->h, &in->img, &frame, 0, &r, sizeof(r) - 1), kFdErrLength);
  bad.data = nullptr;
  EXPECT_EQ(ZEVFD_Process(in->h, &bad, &frame, 0, &r, sizeof(r)), kFdErrNull);
  bad = in->img;
  // Format and width are both wrong, so this shows which is reported first; mending the format
  // then exposes the size error.
  bad.format = 1;
  bad.width = 488;
  EXPECT_EQ(ZEVFD_Process(in->h, &bad, &frame, 0, &r, sizeof(r)), kFdErrValue);
  bad.format = 0;
  EXPECT_EQ(ZEVFD_Process(in->h, &bad, &frame, 0, &r, sizeof(r)), kFdErrSize);
  bad = in->img;
  bad.height = 240;  // smaller than at creation: its plane is too short
  EXPECT_EQ(ZEVFD_Process(in->h, &bad, &frame, 0, &r, sizeof(r)), kFdErrSize);
  bad = in->img;
  // One byte past an aligned start, so only the alignment check can object.
  bad.data = in->data + 1;
  EXPECT_EQ(ZEVFD_Process(in->h, &bad, &frame, 0, &r, sizeof(r)), kFdErrLength);
  // Filled with a non-zero pattern, so the zeros expected below can come only from Process.
  std::memset(&r, 0xEE, sizeof(r));
  EXPECT_EQ(in->Process(&r), kFdOk);
  EXPECT_EQ(r.face_count, 0);
  EXPECT_EQ(r.has_record, 0);
  EXPECT_EQ(r.record, nullptr) << "the result is cleared";
}

TEST_F(Zevfd, ConfigKeys) {
  EXPECT_EQ(ZEVFD_SetConfig(nullptr, FD_KEY_RESET_SHIELD, nullptr, 0), kFdErrNull);
  EXPECT_EQ(in->Param(1, 1), kFdOk);
  EXPECT_EQ(ZEVFD_SetConfig(in->h, FD_KEY_RESET_SHIELD, nullptr, 0), kFdOk) << "key 4 needs no record";
  // Starts at 0, so the 3 read back must come from the library; it also differs from the 1 set
  // before the reset.
  FdLibInsideParam p{1, 0};
  ASSERT_EQ(in->Get(FD_KEY_PARAM, &p, sizeof(p)), kFdOk);
  EXPECT_EQ(p.value, 3);
  uint32_t word = 0;
  EXPECT_EQ(in->Set(FD_KEY_VERSION, &word, 4), kFdErrValue);
  ASSERT_EQ(in->Get(FD_KEY_VERSION, &word, 4), kFdOk);
  EXPECT_EQ(word, 0x04231D50u);
  EXPECT_EQ(in->Get(FD_KEY_VERSION, &word, 8), kFdErrLength);
  // Key 5 is not defined, yet the null record decides the error; the same key with a record gives
  // kFdErrValue.
  EXPECT_EQ(ZEVFD_SetConfig(in->h, 5, nullptr, 4), kFdErrNull) << "null record checked before the key";
  EXPECT_EQ(in->Set(5, &word, 4), kFdErrValue);
  EXPECT_EQ(in->Get(5, &word, 4), kFdErrValue);
  EXPECT_EQ(ZEVFD_GetConfig(in->h, FD_KEY_VERSION, nullptr, 4), kFdErrNull);
  FdShieldRegionList sh{};
  EXPECT_EQ(in->Get(FD_KEY_SHIELD, &sh, sizeof(sh)), kFdErrValue);
  EXPECT_EQ(in->Set(FD_KEY_SHIELD, &sh, sizeof(sh) - 4), kFdErrLength);
  FdRuleList rules;
  // Non-zero filling shows that the read really overwrites the whole list.
  std::memset(&rules, 0xFF, sizeof(rules));
  ASSERT_EQ(in->Get(FD_KEY_RULES, &rules, sizeof(rules)), kFdOk);
  const std::vector<uint8_t> zeros(sizeof(rules), 0);
  EXPECT_EQ(0, std::memcmp(&rules, zeros.data(), sizeof(rules))) << "zeros before the first list";
  FdCallbackCfg cb{1, 2, nullptr};
  EXPECT_EQ(in->Set(FD_KEY_CALLBACK, &cb, sizeof(cb)), kFdErrNull);
  EXPECT_EQ(in->Get(FD_KEY_CALLBACK, &cb, sizeof(cb)), kFdErrValue);
  FdParamList list{};
  ASSERT_EQ(in->Get(FD_KEY_PARAM_LIST, &list, sizeof(list)), kFdOk);
  EXPECT_EQ(list.count, 15u);
  p = {0x10007, 101};
  EXPECT_EQ(in->Set(FD_KEY_PARAM, &p, sizeof(p)), kFdErrValue);
}

// Gathers what OnBlock sees, in order of arrival, so that the sequence of kinds can be compared.
struct Delivered {
  std::vector<uint16_t> kinds;
  std::vector<uint32_t> lengths;
  uint32_t hits = 0;
  uint16_t tag = 0;
  const void* mask = nullptr;
};
// A global, because the callback gets only a 32-bit user word, which cannot hold a pointer on a
// 64-bit host.
Delivered* g_delivered = nullptr;

// Copies the fields out at once, since the library reuses the block for the next kind.
void OnBlock(void* block, uint32_t length, uint32_t user) {
  auto* b = static_cast<FdCallbackBlock*>(block);
  EXPECT_EQ(user, 77u);
  g_delivered->kinds.push_back(b->kind);
  g_delivered->lengths.push_back(length);
  g_delivered->tag = b->tag;
  if (b->kind == 1) g_delivered->hits = b->value;
  if (b->kind == 2) g_delivered->mask = reinterpret_cast<const void*>(uintptr_t(b->value));
}

TEST_F(Zevfd, CallbacksFollowTheSelection) {
  Ready();
  Delivered d;
  g_delivered = &d;
  FdCallbackCfg cb{0x12345678, 77, OnBlock};
  ASSERT_EQ(in->Set(FD_KEY_CALLBACK, &cb, sizeof(cb)), kFdOk);
  FdResult r{};
  ASSERT_EQ(in->Process(&r), kFdOk);
  // Registering a function is not enough: nothing arrives until the parameter selects a kind.
  EXPECT_TRUE(d.kinds.empty()) << "default selection is none";
  // 3 sets both bits, so one frame gives kind 1 and then kind 2.
  ASSERT_EQ(in->Param(FD_PARAM_CALLBACK, 3), kFdOk);
  ASSERT_EQ(in->Process(&r), kFdOk);
  ASSERT_EQ(d.kinds, (std::vector<uint16_t>{1, 2}));
  EXPECT_EQ(d.lengths, (std::vector<uint32_t>{80016, 16}));
  // Only the low 16 bits of 0x12345678 fit the tag.
  EXPECT_EQ(d.tag, 0x5678);
  EXPECT_EQ(d.hits, uint32_t(in->h->det->kept));
  // The block carries just the low 32 bits of the mask address, so the pointers are comparable
  // only where pointers are 4 bytes.
  if (sizeof(void*) == 4) {
    EXPECT_EQ(d.mask, in->h->det->mask);
  }
  g_delivered = nullptr;
}

}  // namespace

namespace {

// Fixed values in place of the real scorer, so no handle or pixels are needed and the context may
// be null.
void FakeScore(void*, FdFace* f, int, int, int, int, int) {
  f->confidence = 77;
  f->score = 0x3F000000;  // 0.5
}

// Tracks in slots 0..tracks-1 (the second one weak), then `dets` detections.
FdResult Assemble(int tracks, int dets) {
  // Full kFdTracks length, because FdWriteTracks gets a bare pointer without a count; unused slots
  // stay inactive.
  std::vector<FdTrack> t(kFdTracks);
  for (int i = 0; i < tracks; ++i) {
    t[size_t(i)].active = 1;
    t[size_t(i)].id = 100 + uint32_t(i);
    t[size_t(i)].box = {50, 40, 20, 20};
    // The second track gets weight 0.5, to show a track that is listed but not scored.
    t[size_t(i)].weight = i == 1 ? 0.5f : 0.9f;
  }
  std::vector<FdGroupFace> d(size_t(dets), FdGroupFace{10, 20, 30, 40, 5});
  FdResult r{};
  r.face_count = uint8_t(dets);  // byte 0 = detections before the tracks are written
  int k = 0;
  // A negative count skips the track writer, as Process does with tracking off; 0 would still run
  // it.
  if (tracks >= 0) k = FdWriteTracks(&r, t.data(), 160, 80, FakeScore, nullptr);
  FdAppendDetections(&r, k, d.data(), dets, 160, 80);
  return r;
}

TEST(ZevfdResult, TracksThenAppendedDetections) {
  // The list holds 30 faces: 28 tracks leave room for 2 of 10 detections, and 30 leave none.
  // Without tracks, 40 detections are cut to 30 and counted in byte 0, with byte 1 at 0.
  struct Case {
    int tracks, dets, byte0, byte1;
  } cases[] = {{3, 5, 3, 5}, {28, 10, 28, 2}, {30, 4, 30, 0}, {-1, 40, 30, 0}, {-1, 7, 7, 0}};
  for (const Case& c : cases) {
    const FdResult r = Assemble(c.tracks, c.dets);
    EXPECT_EQ(r.face_count, c.byte0) << c.tracks << "/" << c.dets;
    EXPECT_EQ(r.appended_count, c.byte1) << c.tracks << "/" << c.dets;
    // Without tracks byte 0 counts detections, so no slot may be checked for a track id.
    const int tracked = c.tracks < 0 ? 0 : c.byte0;
    for (int i = 0; i < tracked; ++i) EXPECT_EQ(r.face[i].id, 100u + uint32_t(i));
    for (int i = tracked; i < c.byte0 + c.byte1; ++i) {
      // An appended detection takes its slot number as id: with 3 tracks and 5 detections the ids
      // are 3 to 7.
      EXPECT_EQ(r.face[i].id, uint32_t(i));
      EXPECT_EQ(r.face[i].score, 0u) << "appended detections score 0.0";
      EXPECT_FLOAT_EQ(r.face[i].w, 30.0f / 160);
    }
  }
  const FdResult r = Assemble(3, 0);
  EXPECT_EQ(r.face[0].confidence, 77);
  EXPECT_EQ(r.face[1].score, kFdNoScore) << "weight 0.5 is not scored";
  EXPECT_EQ(r.face[1].confidence, 0);
  EXPECT_FLOAT_EQ(r.face[0].x, 40.0f / 160);  // centre 50 - half of 20
  EXPECT_FLOAT_EQ(r.face[0].h, 20.0f / 80);
}

}  // namespace
