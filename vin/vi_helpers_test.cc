/*
 * Checks the shared helpers on values at the edges of their tables and ranges: first and last
 * board types, unlisted rate codes, unordered port pairs and out-of-range channels. Cases that
 * need board parameters call Board first and then set the channel's standard.
 */
#include "vin/vi_helpers.h"

#include <gtest/gtest.h>

#include "core/host_cmd.h"
#include "vin/video_std.h"
#include "vin/vin_test_fixture.h"

namespace {

class ViHelpersTest : public VinFixture {};

TEST(VideoStd, TableAndSets) {
  EXPECT_EQ(VideoStdTable[19].width, 640u);
  // Only 640 wide, yet classed with 720, so the class cannot be derived from the width.
  EXPECT_EQ(VideoStdTable[19].sizeClass, kClass720);
  EXPECT_FALSE(IsValidVs(21));
  EXPECT_EQ(VideoStdOf(200).height, 576u);  // a value from outside reads as "VS_NON"
  EXPECT_TRUE(IsHdViType(48) && !IsHdViType(37) && IsHdViType(22));
  EXPECT_TRUE(IsDoubleVpssViType(45) && !IsDoubleVpssViType(46));
  EXPECT_TRUE(IsTviViType(46) && !IsTviViType(45));
  EXPECT_TRUE(IsSdiViType(31) && !IsSdiViType(32));
}

TEST(ViHelpers, TpFormatToVs) {
  // Each row is format code, expected standard, expected return. The shift binds tighter than the
  // or, so the first code is 9.
  const uint32_t cases[][3] = {{1 | 2 << 2, 6, 0},  {1 | 6 << 2, 8, 0},  {1 | 7 << 2, 9, 0},  {3 | 1 << 2, 12, 0},
                               {3 | 4 << 2, 10, 0}, {3 | 3 << 2, 14, 0}, {3 | 7 << 2, 16, 0}, {0, 0, 0x200E},
                               {2 | 2 << 2, 0, 0x200E}};
  for (const auto& c : cases) {
    // Starts at a value no row expects, which shows that the standard is also written, as 0, when
    // the family is unknown.
    uint32_t vs = 99;
    EXPECT_EQ(static_cast<uint32_t>(TpFormatToVs(c[0], &vs)), c[2]) << c[0];
    EXPECT_EQ(vs, c[1]) << c[0];
  }
}

TEST_F(ViHelpersTest, MuxStyleOfSlotPairs) {
  viDev_Info[1].slotChan[0] = 4, viDev_Info[1].slotChan[1] = 7;  // ports 0 and 3
  EXPECT_EQ(GetViMuxStyle(2, 1), 7u);
  viDev_Info[1].slotChan[1] = 4;  // the same port
  EXPECT_EQ(GetViMuxStyle(2, 1), 255u);
  viDev_Info[1].slotChan[0] = 6, viDev_Info[1].slotChan[1] = 5;  // higher port first
  EXPECT_EQ(GetViMuxStyle(2, 1), 255u);
  // Mode 1 looks at the first slot alone: channel 6 gives style 7.
  EXPECT_EQ(GetViMuxStyle(1, 1), 7u);
  EXPECT_EQ(GetViMuxStyle(4, 1), 11u);
  EXPECT_EQ(GetViMuxStyle(3, 1), 255u);
  EXPECT_EQ(GetViMuxStyle(2, 8), 255u);
}

TEST_F(ViHelpersTest, EqFilterWindow) {
  uint32_t r = 77;
  EXPECT_EQ(FilterEqValue(3, 1, &r), 1);  // the window starts at zero
  EXPECT_EQ(r, 0u);
  r = 77;
  // One reading of 2 among fourteen zeros is a spread of 2, so the result has to stay untouched.
  EXPECT_EQ(FilterEqValue(4, 2, &r), 0);
  EXPECT_EQ(r, 77u);
  // A reading off by more than one keeps the filter shut for 15 calls.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(FilterEqValue(4, 0, &r), 0) << i;
  // The fifteenth zero pushes the 2 out of the window.
  EXPECT_EQ(FilterEqValue(4, 0, &r), 1);
  EXPECT_EQ(r, 0u);
  // An in-range channel with an all-zero window would return 1 here, so 0 proves the bound check.
  EXPECT_EQ(FilterEqValue(40, 0, &r), 0);
}

TEST_F(ViHelpersTest, DefaultHdAttributesCapTheRate) {
  struct Case {
    uint32_t viType, vs, viDev, fullFps;
    int32_t src, rate, pix;
  };
  // At 60 frames, type 31 halves to 30 but the TVI board 46 goes to 25. The last row has an odd
  // device, which changes the pixel format to 18, and its board type gets no rate cap.
  const Case cases[] = {
      {31, 15, 0, 0, 50, 25, 19},  {31, 15, 0, 1, -1, -1, 19}, {31, 9, 0, 0, 60, 30, 19},
      {46, 9, 0, 0, 60, 25, 19},   {46, 7, 0, 0, 30, 25, 19},  {20, 15, 1, 0, -1, -1, 18},
  };
  for (const Case& c : cases) {
    Board(c.viType, 4);
    dip_->b1080pFullFps = c.fullFps;
    SetViParamStd(0, c.vs);
    viParam[0].ViDev = c.viDev;
    ViChnAttr main{}, minor{};
    GetDefaultViChnAttr(0, &main, &minor, 0);
    SCOPED_TRACE(testing::Message() << "viType " << c.viType << " vs " << c.vs);
    EXPECT_EQ(main.s32SrcFrameRate, c.src);
    EXPECT_EQ(main.s32FrameRate, c.rate);
    EXPECT_EQ(main.enPixFormat, c.pix);
    // Whatever cap the main stream gets, the minor stream stays at -1.
    EXPECT_EQ(minor.s32FrameRate, -1);
    EXPECT_EQ(main.stDestSize.u32Width, VideoStdTable[c.vs].width);
  }
  ViChnAttr main{}, minor{};
  GetDefaultViChnAttr(0, &main, &minor, 1);
  EXPECT_EQ(main.stDestSize.u32Height, 1080u);
}

TEST_F(ViHelpersTest, StandardOutsideTheTableIsRefused) {
  Board(20, 4);
  SetViParamStd(1, 6);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(SetViParamStd(1, 21));
  testing::internal::GetCapturedStdout();
  // Number and width still belong to standard 6, so the refusal changed neither.
  EXPECT_EQ(viParam[1].vs, 6u);
  EXPECT_EQ(viParam[1].width, 1280u);
}

}  // namespace
