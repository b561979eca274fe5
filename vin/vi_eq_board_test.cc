// The equaliser of the HD-TVI channels against the board simulator's decoder chip:
// the detection passes it starts, reads and finishes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/board_profile.h"
#include "platform/dev.h"
#include "vin/vi_chip_dev.h"
#include "vin/vi_status.h"
#include "vin/vin_test_calls.h"
#include "vin/vin_test_fixture.h"

namespace {

class EqBoardTest : public VinFixture {
 protected:
  void SetUp() override {
    VinFixture::SetUp();
    ResetViStatusState();
    g_AdChip = {};
    Board(40, 4);
    dip_->boardType = 30;
  }
  void TearDown() override {
    if (g_AdChip.hdFd > 0) DevClose(g_AdChip.hdFd);
    g_AdChip = {};
    VinFixture::TearDown();
  }
  // Channel 0 on input 0 of HD chip 0, with a camera whose cable reads `eq`.
  void Camera(uint32_t eq) {
    std::string err;
    plat::SetBoard(plat::ParseBoardProfileSim("cam 0 chip=0 chn=0 family=TVI vs=6 eq=" + std::to_string(eq) + "\n", &err));
    ASSERT_EQ(err, "");
    g_AdChip.hdFd = DevOpen("/dev/tvidev", 2);
    ASSERT_GT(g_AdChip.hdFd, 0);
    viParam[0].hdAdChip = 0;
    viParam[0].hdAdChn = 0;
    viParam[0].bLossSig = 0;
  }
  // Steps the equaliser until it is done (at most 100 steps); the states it went
  // through, each once, in order.
  std::vector<uint32_t> Run() {
    std::vector<uint32_t> states{eqState[0]};
    for (int i = 0; i < 100 && eqRun[0] == 1; ++i) {
      EXPECT_EQ(Tp2802AdjustEqGain(0), 0);
      if (states.back() != eqState[0]) states.push_back(eqState[0]);
    }
    return states;
  }
};

TEST_F(EqBoardTest, PassesByBuildCodeAndCable) {
  struct Case {
    uint32_t code, eq;
    std::vector<uint32_t> states;
    const char* passes;  // modes of the pass-starting writes, in order
    const char* last;    // the finishing write {chip, chn, value, 0, variant}
  } cases[] = {
      // Standard pass; a long cable (EQ 5 > 2) goes on to the high-gain pass.
      {1, 5, {0, 1, 15}, "34", "0000050000"},
      // A short cable finishes after the standard pass with value 0.
      {1, 2, {0, 15}, "3", "0000000000"},
      // Code 2 starts with the alternative high-gain pass (variant 1).
      {2, 5, {2, 15}, "6", "0000050001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " eq " + std::to_string(c.eq));
    plat::BoardDevLogClear();
    ResetViStatusState();
    dip_->reserved[7] = c.code;
    Camera(c.eq);
    ArmEqualiser(0);
    EXPECT_EQ(Run(), c.states);
    EXPECT_EQ(eqRun[0], 0u);
    std::string passes;
    const std::vector<std::string> writes = BoardRequests("/dev/tvidev", "0x4005741c");
    for (const std::string& w : writes)
      if (w.substr(6, 2) != "00") passes += w.substr(7, 1);
    EXPECT_EQ(passes, c.passes);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), c.last);
    DevClose(g_AdChip.hdFd);
    g_AdChip.hdFd = 0;
  }
}

TEST_F(EqBoardTest, CameraGoneMidPassRestartsIt) {
  // The chip forgets the pass when the signal goes: its next read answers mode 5, and
  // the equaliser starts the standard pass again and finishes it.
  dip_->reserved[7] = 1;
  Camera(2);
  ArmEqualiser(0);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Tp2802AdjustEqGain(0), 0);
  ASSERT_EQ(eqCount[0], 5u);
  std::string err;
  ASSERT_EQ(plat::ApplyBoardEvent("unplug 0", &err), 0) << err;
  ASSERT_EQ(Tp2802AdjustEqGain(0), 0);  // mode 5: back to the start of the pass
  EXPECT_EQ(eqCount[0], 0u);
  EXPECT_EQ(eqState[0], 0u);
  ASSERT_EQ(plat::ApplyBoardEvent("plug 0", &err), 0) << err;
  EXPECT_EQ(Run(), std::vector<uint32_t>({0, 15}));
  const std::vector<std::string> writes = BoardRequests("/dev/tvidev", "0x4005741c");
  EXPECT_EQ(std::count(writes.begin(), writes.end(), "0000000300"), 2);
}

}  // namespace
