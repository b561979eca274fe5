// Memory tables, creation, configuration and the checks of Process.
#include <gtest/gtest.h>

#include "analysis/vqd/vqd.h"
#include "analysis/vqd/vqd_test_util.h"

namespace {

using vqdtest::Lib;
using vqdtest::Picture;

// Width runs from 80 to 1920 in steps of 8, height from 80 to 1088 in steps of 1, and the ability
// is a mask from 1 to 7. The two passing rows are the smallest and the largest size. 84 fails as
// no multiple of 8, 1928 as past the maximum.
TEST(VqdMem, CreationParametersAreChecked) {
  struct Case {
    VqdCreateParam p;
    int32_t rc;
  };
  const Case cases[] = {
      {{1924, 1080, 7}, kVqdErrCreate}, {{84, 1080, 7}, kVqdErrCreate},
      {{1920, 1080, 0}, kVqdErrCreate}, {{1920, 1080, 8}, kVqdErrCreate},
      {{1928, 1080, 7}, kVqdErrCreate}, {{72, 1080, 7}, kVqdErrCreate},
      {{1920, 1089, 7}, kVqdErrCreate}, {{1920, 79, 7}, kVqdErrCreate},
      {{80, 80, 1}, kVqdOk},            {{1920, 1088, 7}, kVqdOk},
  };
  for (const Case& c : cases) {
    VqdMemTab tab[2];
    EXPECT_EQ(ZEVVQD_GetMemSize(&c.p, tab), c.rc) << c.p.maxWidth << "x" << c.p.maxHeight << " " << c.p.ability;
  }
  VqdMemTab tab[2];
  EXPECT_EQ(ZEVVQD_GetMemSize(nullptr, tab), kVqdErrNull);
}

// Block 0 is 128 bytes plus 128 for each ability bit, so ability 6 needs 384. Block 1 is working
// memory the detectors share, so it takes the largest demand and not the sum: with ability 6 the
// 1,183,744 bytes of chroma also cover the 1,024 of luminance.
TEST(VqdMem, BlockSizesFollowTheAbilityAndTheLargestDetector) {
  struct Case {
    VqdCreateParam p;
    uint32_t block0, block1;
  };
  // Planes are rounded up to 128 bytes: 88 x 81 is 7,128 and becomes 7,168. An energy table has 4
  // bytes for each whole 64 x 64 block, so 1920 x 1080 with 30 x 16 blocks takes 1,920 bytes, and
  // the single block of 80 x 80 is rounded up to 128.
  const Case cases[] = {
      // blur: 2 x 2,073,600 + 4 x 1,920 + 12,288
      {{1920, 1080, 7}, 512, 4167168},
      // chroma: 4,096 + 4 x 262,144 + 131,072
      {{1920, 1080, 4}, 256, 1183744},
      {{1920, 1080, 2}, 256, 1024},
      {{1920, 1080, 6}, 384, 1183744},
      // 80 x 80: chroma 4,096 + 4 x 6,400 + 3,200 above blur 2 x 6,400 + 4 x 128 + 12,288
      {{80, 80, 5}, 384, 32896},
      {{88, 81, 1}, 256, 2 * 7168 + 4 * 128 + 12288},
  };
  for (const Case& c : cases) {
    VqdMemTab tab[2];
    ASSERT_EQ(ZEVVQD_GetMemSize(&c.p, tab), kVqdOk);
    EXPECT_EQ(tab[0].size, c.block0) << c.p.maxWidth << "x" << c.p.maxHeight << " " << c.p.ability;
    EXPECT_EQ(tab[1].size, c.block1) << c.p.maxWidth << "x" << c.p.maxHeight << " " << c.p.ability;
    for (uint32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(tab[i].align, 128u);
      EXPECT_EQ(tab[i].space, 3u);
      EXPECT_EQ(tab[i].attr, i == 0 ? 1u : 0u);
      EXPECT_EQ(tab[i].phys, 0u);
      EXPECT_EQ(tab[i].virt, nullptr);
    }
  }
}

// Each row starts from a valid table and spoils one field, so the returned code points to one
// check. The alignment field must be exactly 128: the stricter 256 is refused just like 64.
TEST(VqdMem, CreateChecksAlignmentBasesAndSizes) {
  const VqdCreateParam p{352, 288, 7};
  struct Case {
    const char* what;
    uint32_t block;
    void (*spoil)(VqdMemTab&);
    int32_t rc;
  };
  const Case cases[] = {
      {"alignment field", 0, [](VqdMemTab& t) { t.align = 64; }, kVqdErrMemAlign},
      {"alignment field", 1, [](VqdMemTab& t) { t.align = 256; }, kVqdErrMemAlign},
      {"physical base", 1, [](VqdMemTab& t) { t.phys += 64; }, kVqdErrMemBase},
      {"mapped base", 0, [](VqdMemTab& t) { t.virt = static_cast<uint8_t*>(t.virt) + 8; }, kVqdErrMemBase},
      {"size", 0, [](VqdMemTab& t) { t.size -= 1; }, kVqdErrMemSize},
      {"size", 1, [](VqdMemTab& t) { t.size -= 128; }, kVqdErrMemSize},
      {"null base", 1, [](VqdMemTab& t) { t.virt = nullptr; }, kVqdErrNull},
  };
  for (const Case& c : cases) {
    // The change is made on a copy of the tables, so lib.tab keeps the real addresses and sizes.
    Lib lib(p);
    ASSERT_EQ(lib.rc, kVqdOk);
    VqdMemTab tab[2] = {lib.tab[0], lib.tab[1]};
    c.spoil(tab[c.block]);
    void* h = nullptr;
    EXPECT_EQ(ZEVVQD_Create(&p, tab, &h), c.rc) << c.what << " of block " << c.block;
  }
  Lib lib(p);
  void* h = nullptr;
  // Ability 0 with good tables shows that Create checks the parameters itself and does not rely on
  // an earlier GetMemSize.
  const VqdCreateParam bad{352, 288, 0};
  EXPECT_EQ(ZEVVQD_Create(&bad, lib.tab, &h), kVqdErrCreate);
  EXPECT_EQ(ZEVVQD_Create(&p, lib.tab, nullptr), kVqdErrNull);
  EXPECT_EQ(lib.handle, lib.tab[0].virt);  // the handle is block 0
}

TEST(VqdConfig, TypesAndLengths) {
  Lib lib({352, 288, 7});
  // Level 3 differs from the default 2, so a refused call that stored it anyway would show in the
  // Get after the loop.
  VqdParam one{VQD_P_BLUR_LEVEL, 3};
  VqdParamList list{};
  struct Case {
    bool set;
    uint32_t type;
    void* buf;
    uint32_t len;
    int32_t rc;
  };
  // The length must match exactly, so 2048 and 2056 both fail for a list. It is checked before the
  // pointer: null gives kVqdErrNull only with the right length. Types 4 and 5 use no buffer, so
  // null with length 0 passes. Type 5 is accepted by set but refused by get.
  const Case cases[] = {
      {true, 1, &one, 12, kVqdErrLength},  {true, 1, &one, 4, kVqdErrLength},
      {true, 2, &list, 2048, kVqdErrLength}, {true, 7, &one, 8, kVqdErrParam},
      {true, 0, &one, 8, kVqdErrParam},    {true, 5, nullptr, 0, kVqdOk},
      {true, 1, nullptr, 8, kVqdErrNull},  {false, 1, &one, 12, kVqdErrLength},
      {false, 2, &list, 2056, kVqdErrLength}, {false, 3, &one, 4, kVqdErrLength},
      {false, 4, nullptr, 0, kVqdOk},      {false, 5, &one, 8, kVqdErrParam},
      {false, 6, &one, 8, kVqdErrParam},
  };
  for (const Case& c : cases) {
    const int32_t rc = c.set ? ZEVVQD_SetConfig(lib.handle, c.type, c.buf, c.len)
                             : ZEVVQD_GetConfig(lib.handle, c.type, c.buf, c.len);
    EXPECT_EQ(rc, c.rc) << (c.set ? "set" : "get") << " type " << c.type << " length " << c.len;
  }
  // None of them stored anything.
  EXPECT_EQ(lib.Get(VQD_P_BLUR_LEVEL), 2u);
  EXPECT_EQ(ZEVVQD_SetConfig(nullptr, 5, nullptr, 0), kVqdErrNull);
  // The handle is recognised by a mark read from inside it, so even a wrong handle has to point to
  // readable memory.
  int junk[64] = {};
  EXPECT_EQ(ZEVVQD_SetConfig(junk, 5, nullptr, 0), kVqdErrNull);  // not an instance
}

TEST(VqdConfig, VersionDefaultsAndStoredValues) {
  Lib lib({352, 288, 7});
  // Id 0 would be refused by type 1, but the version query does not look at the id.
  VqdParam ver{0, 0};
  ASSERT_EQ(ZEVVQD_GetConfig(lib.handle, 3, &ver, 8), kVqdOk);
  EXPECT_EQ(ver.value, 0x04051B07u);
  const uint32_t defaults[10] = {0, 7, 2, 2, 2, 0, 0, 0, 0, 0};
  for (uint32_t id = 1; id <= 9; ++id) EXPECT_EQ(lib.Get(id), defaults[id]) << id;
  // Types 1 and 2 store without checking; type 3 brings the defaults back.
  EXPECT_EQ(lib.Set(VQD_P_CHROMA_LEVEL, 99), kVqdOk);
  VqdParamList list{};
  list.count = 3;
  list.item[0] = {VQD_P_ROI_X, 0xFFFFFFFFu};
  list.item[1] = {VQD_P_DETECT, 0};
  list.item[2] = {VQD_P_ROI_X, 16};  // later pairs win
  ASSERT_EQ(ZEVVQD_SetConfig(lib.handle, 2, &list, sizeof list), kVqdOk);
  VqdParamList q{};
  q.count = 3;
  q.item[0].id = VQD_P_ROI_X;
  q.item[1].id = VQD_P_DETECT;
  q.item[2].id = VQD_P_CHROMA_LEVEL;
  // A detector mask of 0 and chroma level 99 would both fail an apply, yet they read back
  // unchanged, because ranges are not checked until type 6.
  ASSERT_EQ(ZEVVQD_GetConfig(lib.handle, 2, &q, sizeof q), kVqdOk);
  EXPECT_EQ(q.item[0].value, 16u);
  EXPECT_EQ(q.item[1].value, 0u);
  EXPECT_EQ(q.item[2].value, 99u);
  ASSERT_EQ(ZEVVQD_SetConfig(lib.handle, 3, nullptr, 0), kVqdOk);
  for (uint32_t id = 1; id <= 9; ++id) EXPECT_EQ(lib.Get(id), defaults[id]) << id;
}

TEST(VqdConfig, UnknownIdsAndLongListsStoreNothing) {
  Lib lib({352, 288, 7});
  // 0 and 10 lie just outside the ids 1 to 9, and 0x80000001 would pass as id 1 if its top bit
  // were lost.
  for (uint32_t id : {0u, 10u, 0x80000001u}) {
    EXPECT_EQ(lib.Set(id, 5), kVqdErrParam) << id;
    VqdParam one{id, 77};
    EXPECT_EQ(ZEVVQD_GetConfig(lib.handle, 1, &one, 8), kVqdErrParam) << id;
    EXPECT_EQ(one.value, 77u);
  }
  VqdParamList list{};
  list.count = 3;
  list.item[0] = {VQD_P_BLUR_LEVEL, 4};
  list.item[1] = {10, 1};  // unknown: the whole list is refused
  list.item[2] = {VQD_P_LUMA_LEVEL, 4};
  EXPECT_EQ(ZEVVQD_SetConfig(lib.handle, 2, &list, sizeof list), kVqdErrParam);
  // With all three ids good, the count of 257 is the only reason left to refuse the list.
  list.item[1] = {VQD_P_CHROMA_LEVEL, 4};
  list.count = 257;
  EXPECT_EQ(ZEVVQD_SetConfig(lib.handle, 2, &list, sizeof list), kVqdErrParam);
  EXPECT_EQ(ZEVVQD_GetConfig(lib.handle, 2, &list, sizeof list), kVqdErrParam);
  // Item 0 of the refused list was valid on its own, so an unchanged blur level shows that nothing
  // is stored before the whole list has been checked.
  for (uint32_t id : {2u, 3u, 4u}) EXPECT_EQ(lib.Get(id), 2u) << id;
  // 256 is the largest count taken. Items 3 to 255 write their own index to one id, so reading 255
  // shows that the last item was reached.
  list.count = 256;
  for (uint32_t i = 3; i < 256; ++i) list.item[i] = {VQD_P_ROI_Y, i};
  EXPECT_EQ(ZEVVQD_SetConfig(lib.handle, 2, &list, sizeof list), kVqdOk);
  EXPECT_EQ(lib.Get(VQD_P_ROI_Y), 255u);
}

TEST(VqdConfig, ApplyChecksFlagsRegionAndLevels) {
  struct Case {
    const char* what;
    uint32_t ability;
    std::vector<VqdParam> set;
    int32_t rc;
  };
  const uint32_t kX = VQD_P_ROI_X, kY = VQD_P_ROI_Y, kW = VQD_P_ROI_W, kH = VQD_P_ROI_H;
  const std::vector<VqdParam> roi = {{VQD_P_ROI_ON, 1}, {kX, 0}, {kY, 0}, {kW, 80}, {kH, 80}};
  // The extra pairs follow the basic region and are set later, so {kW, 84} replaces the width of
  // 80.
  auto with = [&](std::vector<VqdParam> more) {
    std::vector<VqdParam> v = roi;
    v.insert(v.end(), more.begin(), more.end());
    return v;
  };
  // In 352 x 288 the 80 x 80 region fits up to x 272 and y 208, where both sums equal the limit; x
  // 280 gives 360 and y 209 gives 289. 0xFFFFFFB0 + 80 is 2^32, which would become 0 in 32 bits
  // and pass. The default mask 7 fails on ability 3 because bit 4 is not in it. Mask 6 leaves blur
  // out, so its level 5 is not looked at.
  const Case cases[] = {
      {"defaults", 7, {}, kVqdOk},
      {"no detector", 7, {{VQD_P_DETECT, 0}}, kVqdErrParam},
      {"detector outside the ability", 3, {}, kVqdErrParam},
      {"subset of the ability", 3, {{VQD_P_DETECT, 2}}, kVqdOk},
      {"region flag 2", 7, {{VQD_P_ROI_ON, 2}}, kVqdErrParam},
      {"region", 7, roi, kVqdOk},
      {"region at the far corner", 7, with({{kX, 272}, {kY, 208}}), kVqdOk},
      {"region width 84", 7, with({{kW, 84}}), kVqdErrSize},
      {"region width 72", 7, with({{kW, 72}}), kVqdErrSize},
      {"region height 79", 7, with({{kH, 79}}), kVqdErrSize},
      {"region past the right", 7, with({{kX, 280}}), kVqdErrSize},
      {"region past the bottom", 7, with({{kY, 209}}), kVqdErrSize},
      {"region x wrapping 32 bits", 7, with({{kX, 0xFFFFFFB0u}}), kVqdErrSize},
      {"region y wrapping 32 bits", 7, with({{kY, 0xFFFFFFB0u}}), kVqdErrSize},
      {"region off: its fields unchecked", 7, {{kW, 3}, {kX, 0xFFFFFFFFu}}, kVqdOk},
      {"blur level 5", 7, {{VQD_P_BLUR_LEVEL, 5}}, kVqdErrParam},
      {"luma level 5", 7, {{VQD_P_LUMA_LEVEL, 5}}, kVqdErrParam},
      {"chroma level 5", 7, {{VQD_P_CHROMA_LEVEL, 5}}, kVqdErrParam},
      {"level 5 of a detector not enabled", 7,
       {{VQD_P_DETECT, 6}, {VQD_P_BLUR_LEVEL, 5}}, kVqdOk},
      {"level 4", 7, {{VQD_P_BLUR_LEVEL, 4}, {VQD_P_CHROMA_LEVEL, 4}}, kVqdOk},
  };
  for (const Case& c : cases) {
    Lib lib({352, 288, c.ability});
    for (const VqdParam& p : c.set) ASSERT_EQ(lib.Set(p.id, p.value), kVqdOk) << c.what;
    EXPECT_EQ(lib.Apply(), c.rc) << c.what;
  }
}

// Process with only the luminance detector: its dark score shows which configuration
// is active.
uint32_t DarkScore(Lib& lib, Picture& pic) {
  VqdImage im = pic.Image();
  VqdScore s{};
  EXPECT_EQ(ZEVVQD_Process(lib.handle, &im, kVqdImageLen, &s, kVqdScoreLen), kVqdOk);
  return s.lumaDark;
}

TEST(VqdConfig, RefusedApplyKeepsThePreviousConfiguration) {
  Lib lib({352, 288, 7});
  Picture pic(352, 288, 200);
  // Columns 0 to 175 are dark and the rest stay at 200. The two regions used below, columns 0 to
  // 159 and 192 to 351, lie wholly on one side, so the dark score tells which is active.
  for (uint32_t y = 0; y < 288; ++y)
    for (uint32_t x = 0; x < 176; ++x) pic.Y(x, y) = 20;  // dark left half
  const VqdParam left[] = {{VQD_P_DETECT, 2}, {VQD_P_ROI_ON, 1}, {VQD_P_ROI_X, 0},
                           {VQD_P_ROI_Y, 0}, {VQD_P_ROI_W, 160}, {VQD_P_ROI_H, 288}};
  for (const VqdParam& p : left) lib.Set(p.id, p.value);
  ASSERT_EQ(lib.Apply(), kVqdOk);
  EXPECT_GT(DarkScore(lib, pic), 80u);
  // Moving the region right with a bad level changes nothing that is active.
  lib.Set(VQD_P_ROI_X, 192);
  lib.Set(VQD_P_LUMA_LEVEL, 5);
  EXPECT_EQ(lib.Apply(), kVqdErrParam);
  EXPECT_GT(DarkScore(lib, pic), 80u);
  // Only the level is set again. The x of 192 stayed stored through the refusal, so this apply
  // moves the region onto the bright half.
  lib.Set(VQD_P_LUMA_LEVEL, 0);
  ASSERT_EQ(lib.Apply(), kVqdOk);
  EXPECT_EQ(DarkScore(lib, pic), 1u);
}

TEST(VqdConfig, ResetStopsEveryDetectorUntilTheNextApply) {
  Lib lib({352, 288, 7});
  Picture pic(352, 288, 24);
  VqdImage im = pic.Image();
  VqdScore s{};
  ASSERT_EQ(ZEVVQD_Process(lib.handle, &im, kVqdImageLen, &s, kVqdScoreLen), kVqdOk);
  EXPECT_EQ(s.blur + s.chroma + s.lumaDark + s.lumaBright, 0u);  // Create resets
  ASSERT_EQ(lib.Apply(), kVqdOk);
  ASSERT_EQ(ZEVVQD_Process(lib.handle, &im, kVqdImageLen, &s, kVqdScoreLen), kVqdOk);
  EXPECT_GT(s.lumaDark, 0u);
  ASSERT_EQ(ZEVVQD_SetConfig(lib.handle, 4, nullptr, 0), kVqdOk);
  // The ones must be overwritten: with no active detector Process still succeeds and writes zeros.
  s = {1, 1, 1, 1};
  ASSERT_EQ(ZEVVQD_Process(lib.handle, &im, kVqdImageLen, &s, kVqdScoreLen), kVqdOk);
  EXPECT_EQ(s.blur + s.chroma + s.lumaDark + s.lumaBright, 0u);
}

TEST(VqdProcess, PictureChecks) {
  struct Case {
    const char* what;
    bool roi;
    void (*spoil)(VqdImage&);
    int32_t rc;
  };
  // Without a region, width 84 fails as no multiple of 8. With one, width 100 passes, since the
  // region ends at 16 + 80 = 96 across and 16 + 84 = 100 down; width 88 or height 99 cuts it off.
  // Width 360 comes with strides of 368 so that the strides cannot be the cause. A null plane
  // gives kVqdErrParam, unlike a null argument.
  const Case cases[] = {
      {"good", false, [](VqdImage&) {}, kVqdOk},
      {"format 10", false, [](VqdImage& i) { i.format = 10; }, kVqdErrFormat},
      {"width 72", false, [](VqdImage& i) { i.width = 72; }, kVqdErrSize},
      {"width 84", false, [](VqdImage& i) { i.width = 84; }, kVqdErrSize},
      {"height 79", false, [](VqdImage& i) { i.height = 79; }, kVqdErrSize},
      {"height above the maximum", false, [](VqdImage& i) { i.height = 289; }, kVqdErrSize},
      {"width above the maximum", false, [](VqdImage& i) { i.width = 360; i.lumaStride = i.chromaStride = 368; }, kVqdErrSize},
      {"odd height", false, [](VqdImage& i) { i.height = 287; }, kVqdOk},
      {"luma stride 356", false, [](VqdImage& i) { i.lumaStride = 356; }, kVqdErrParam},
      {"chroma stride 356", false, [](VqdImage& i) { i.chromaStride = 356; }, kVqdErrParam},
      {"luma stride below the width", false, [](VqdImage& i) { i.width = 352; i.lumaStride = 344; }, kVqdErrParam},
      {"luma physical 4", false, [](VqdImage& i) { i.lumaPhys += 4; }, kVqdErrParam},
      {"chroma physical 4", false, [](VqdImage& i) { i.chromaPhys += 4; }, kVqdErrParam},
      {"luma mapped 4", false, [](VqdImage& i) { i.luma += 4; }, kVqdErrParam},
      {"chroma mapped 0", false, [](VqdImage& i) { i.chroma = nullptr; }, kVqdErrParam},
      {"region inside a small picture", true, [](VqdImage& i) { i.width = 100; i.height = 100; }, kVqdOk},
      {"region past the picture", true, [](VqdImage& i) { i.width = 88; }, kVqdErrSize},
      {"region past the bottom", true, [](VqdImage& i) { i.height = 99; }, kVqdErrSize},
  };
  for (const Case& c : cases) {
    Lib lib({352, 288, 7});
    if (c.roi) {
      const VqdParam roi[] = {{5, 1}, {6, 16}, {7, 16}, {8, 80}, {9, 84}};
      for (const VqdParam& p : roi) lib.Set(p.id, p.value);
    }
    // Apply compares the region with the maximum size given at creation, so it succeeds in every
    // row. The fit to the actual picture can only be tested by Process.
    ASSERT_EQ(lib.Apply(), kVqdOk);
    Picture pic(352, 288);
    VqdImage im = pic.Image();
    c.spoil(im);
    VqdScore s{};
    EXPECT_EQ(ZEVVQD_Process(lib.handle, &im, kVqdImageLen, &s, kVqdScoreLen), c.rc) << c.what;
  }
}

TEST(VqdProcess, ArgumentsAndLengths) {
  Lib lib({352, 288, 7});
  Picture pic(352, 288);
  VqdImage im = pic.Image();
  // The sevens make any write to the output by a refused call visible.
  VqdScore s{7, 7, 7, 7};
  EXPECT_EQ(ZEVVQD_Process(nullptr, &im, kVqdImageLen, &s, kVqdScoreLen), kVqdErrNull);
  EXPECT_EQ(ZEVVQD_Process(lib.handle, nullptr, kVqdImageLen, &s, kVqdScoreLen), kVqdErrNull);
  EXPECT_EQ(ZEVVQD_Process(lib.handle, &im, kVqdImageLen, nullptr, kVqdScoreLen), kVqdErrNull);
  EXPECT_EQ(ZEVVQD_Process(lib.handle, &im, kVqdImageLen - 1, &s, kVqdScoreLen), kVqdErrLength);
  EXPECT_EQ(ZEVVQD_Process(lib.handle, &im, kVqdImageLen, &s, 12), kVqdErrLength);
  im.format = 10;
  EXPECT_EQ(ZEVVQD_Process(lib.handle, &im, kVqdImageLen, &s, kVqdScoreLen), kVqdErrFormat);
  EXPECT_EQ(s.blur, 7u);  // a refused picture leaves the output alone
}

}  // namespace
