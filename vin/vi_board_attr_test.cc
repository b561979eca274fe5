/*
 * Checks what InitViChnAttr writes into viParam, viDev_Info and bMixAdOff for a given board
 * variant. A test sets the variant and channel count through Board, runs InitViChnAttr and
 * compares chosen channels or device records with worked values. The tables are global, so results
 * stay in them until the next run or clearing. Where the printed trace matters or would flood the
 * output, stdout is captured around the call.
 */
#include "vin/vi_board_attr.h"

#include <gtest/gtest.h>

#include "vin/vin_test_fixture.h"

namespace {

class BoardAttrTest : public VinFixture {};

struct Placement {
  // The order of the fields is the order of the braces in the case table. One viChn column serves
  // two checks, ViChn and vdachan, and the GPIO word is compared by row and bit, not by level.
  uint32_t viType, encChanCnt, chan, viDev, viChn, bHdMode, sdChip, sdChn, hdChip, hdChn, gpioRow, gpioBit;
};

TEST_F(BoardAttrTest, PlacesChannelsByTheBoardTable) {
  const Placement cases[] = {
      {20, 8, 5, 10, 20, 1, 1, 1, 1, 1, 0, 0},     // rule: 2 x chan, 4 x chan
      {26, 8, 3, 6, 12, 1, 0, 3, 0, 3, 0, 0},      // rule by index in chip: four inputs a chip
      {26, 8, 6, 4, 8, 1, 0, 2, 0, 2, 0, 0},       // the third input of its cascade chip
      {10, 16, 2, 0, 6, 0, 0, 0, 0, 0, 0, 0},      // old SD board: swap order
      {10, 16, 9, 0, 13, 0, 0, 0, 0, 0, 0, 0},
      {44, 32, 8, 6, 12, 1, 0, 3, 0, 0, 8, 5},     // the eight-channel pattern repeats
      {44, 32, 12, 2, 4, 1, 1, 3, 1, 0, 8, 1},
      {44, 32, 31, 1, 2, 1, 1, 0, 1, 3, 8, 2},
      {43, 24, 16, 2, 4, 1, 0, 3, 0, 0, 16, 1},    // the tail list of board 43
      {33, 16, 9, 7, 14, 1, 0, 2, 0, 1, 6, 2},
      {36, 16, 8, 2, 4, 1, 0, 3, 0, 0, 15, 5},
      {47, 8, 5, 1, 5, 1, 1, 1, 1, 1, 8, 3},       // TVI: the device whose slot names it
  };
  for (const Placement& c : cases) {
    SCOPED_TRACE(testing::Message() << "viType " << c.viType << " chan " << c.chan);
    // The tables still hold the board of the previous case. Without the clearing, a channel that
    // InitViChnAttr left out could pass on an old value.
    std::memset(viParam, 0, sizeof(viParam));
    std::memset(viDev_Info, 0, sizeof(viDev_Info));
    Board(c.viType, c.encChanCnt);
    testing::internal::CaptureStdout();
    InitViChnAttr();
    testing::internal::GetCapturedStdout();
    const ViParam& p = viParam[c.chan];
    EXPECT_EQ(p.ViDev, c.viDev);
    EXPECT_EQ(p.ViChn, c.viChn);
    EXPECT_EQ(p.vdachan, c.viChn);
    EXPECT_EQ(p.bHdMode, c.bHdMode);
    EXPECT_EQ(p.sdAdChip, c.sdChip);
    EXPECT_EQ(p.sdAdChn, c.sdChn);
    EXPECT_EQ(p.hdAdChip, c.hdChip);
    EXPECT_EQ(p.hdAdChn, c.hdChn);
    EXPECT_EQ(GpioRow(p.pathGpio), c.gpioRow);
    EXPECT_EQ(GpioBit(p.pathGpio), c.gpioBit);
  }
}

// On the TVI boards every channel reaches its own NVP6124 input: the chip and input
// of its TVI decoder, chip chan / 4, input chan mod 4.
TEST_F(BoardAttrTest, TviChannelsTakeTheirOwnNvp6124Inputs) {
  for (uint32_t viType : {46u, 47u, 48u}) {
    SCOPED_TRACE(testing::Message() << "viType " << viType);
    // The channel count fixes how many chips are covered: 4, 8 and 16 channels reach chips 0, 0 to
    // 1 and 0 to 3. Channel 13 of variant 48 is thus expected on chip 3, input 1.
    const uint32_t n = viType == 46 ? 4 : viType == 47 ? 8 : 16;
    std::memset(viParam, 0, sizeof(viParam));
    std::memset(viDev_Info, 0, sizeof(viDev_Info));
    Board(viType, n);
    testing::internal::CaptureStdout();
    InitViChnAttr();
    testing::internal::GetCapturedStdout();
    for (uint32_t c = 0; c < n; ++c) {
      EXPECT_EQ(viParam[c].hdNvpChip, c / 4) << c;
      EXPECT_EQ(viParam[c].hdNvpPort, c % 4) << c;
      EXPECT_EQ(viParam[c].hdNvpChip, viParam[c].hdAdChip) << c;
    }
  }
}

TEST_F(BoardAttrTest, ClosedMaskMixOffAndStaticMode) {
  Board(31, 4);
  // 0x5 is binary 0101, one bit per channel, so channels 0 and 2 are expected closed and 1 and 3
  // open.
  dip_->reserved[reserved_word::kChanMask] = 0x5;
  // Starts at 0 so that the 1 read below can only come from InitViChnAttr.
  bMixAdOff = 0;
  InitViChnAttr();
  EXPECT_EQ(viParam[0].bClosed, 1u);
  EXPECT_EQ(viParam[1].bClosed, 0u);
  EXPECT_EQ(viParam[2].bClosed, 1u);
  EXPECT_EQ(viParam[3].bClosed, 0u);
  EXPECT_EQ(bMixAdOff, 1u);
  EXPECT_EQ(viParam[1].bHdIntf, 1u);
  EXPECT_EQ(viParam[1].bStaticMode, 1u);

  // The mask means nothing below variant 31; variants 4, 5 and 46-48 pre-scale.
  bMixAdOff = 0;
  Board(20, 4);
  InitViChnAttr();
  EXPECT_EQ(viParam[0].bClosed, 0u);
  EXPECT_EQ(viParam[0].bHdIntf, 0u);
  EXPECT_EQ(bMixAdOff, 0u);
  Board(4, 4);
  InitViChnAttr();
  EXPECT_EQ(viParam[0].bStaticMode, 0u);
}

TEST_F(BoardAttrTest, TviDeviceRecords) {
  Board(48, 16);
  testing::internal::CaptureStdout();
  InitViChnAttr();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(viDev_Info[5].pairDev, 4u);
  // Slots fill from the front and 255 marks a slot with no channel. Device 5 holds channels 6 and
  // 7, which agrees with viParam[7].ViDev being 5 below.
  EXPECT_EQ(viDev_Info[5].slotChan[0], 6u);
  EXPECT_EQ(viDev_Info[5].slotChan[1], 7u);
  EXPECT_EQ(viDev_Info[5].slotChan[2], 255u);
  EXPECT_EQ(viDev_Info[5].viWorkMode, 1u);
  EXPECT_EQ(viDev_Info[5].adChip, 1u);
  EXPECT_EQ(viDev_Info[5].hdPort, 2u);
  EXPECT_EQ(viDev_Info[5].sdGpioSet, GpioWord(16, 0, 0));
  EXPECT_EQ(viParam[7].ViDev, 5u);
  EXPECT_EQ(viParam[7].ViChn, 11u);
  EXPECT_NE(out.find("InitViChnAttr videv = 7 row = 16,bit = 4,value = 0\n"), std::string::npos);
  EXPECT_NE(out.find("chan = 7 videv = 5,vichn = 11\n"), std::string::npos);
  EXPECT_NE(out.find("chan:15 IsViClosed:0\n"), std::string::npos);
}

}  // namespace
