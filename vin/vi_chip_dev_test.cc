// The TP28xx start-up against the simulated board: where it leaves each channel's
// HD path.
#include "vin/vi_chip_dev.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dev.h"
#include "vin/vi_board_attr.h"
#include "vin/vin_test_calls.h"
#include "vin/vin_test_fixture.h"

namespace {

class ViChipDevTest : public VinFixture {
 protected:
  void TearDown() override {
    for (int fd : {g_AdChip.hdFd, g_AdChip.nvpFd})
      if (fd > 0) DevClose(fd);
    g_AdChip = {};
    VinFixture::TearDown();
  }
};

// With an NVP6124 beside the TVI decoders every channel starts on the TVI path
// (port mode 0, TVI output on), TVI boards included.
TEST_F(ViChipDevTest, StartUpPutsEveryChannelOnTheTviPath) {
  const struct {
    const char* what;
    uint32_t viType, boardType, boardTypeEx;
    const char* hd;
    std::vector<std::string> portModes;  // request 0x26 {chip, input, 1} per channel
  } cases[] = {
      {"TVI board with NVP6124", 47, 30, 29, "/dev/tvidev",
       {"000000000000000001000000", "000000000100000001000000", "000000000200000001000000",
        "000000000300000001000000", "010000000000000001000000", "010000000100000001000000",
        "010000000200000001000000", "010000000300000001000000"}},
      {"TVI board without NVP6124", 47, 30, 0, "/dev/tvidev", {}},
      // The board table gives every channel of board 41 HD chip 0, inputs 0-3 twice.
      {"board 41 with NVP6124", 41, 27, 29, "/dev/tp2802dev",
       {"000000000000000001000000", "000000000100000001000000", "000000000200000001000000",
        "000000000300000001000000", "000000000000000001000000", "000000000100000001000000",
        "000000000200000001000000", "000000000300000001000000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Board(c.viType, 8);
    dip_->boardType = c.boardType;
    dip_->boardTypeEx = c.boardTypeEx;
    testing::internal::CaptureStdout();
    InitViChnAttr();
    plat::BoardDevLogClear();
    EXPECT_EQ(InitViTp2802(), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(BoardRequests(c.hd, "0x400c7426"), c.portModes);
    for (uint32_t chan = 0; chan < 8; ++chan) EXPECT_EQ(viParam[chan].portMode, 0u) << chan;
  }
}

}  // namespace
