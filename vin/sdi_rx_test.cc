// The CX25930 read wrappers and the standard read of an SDI channel when the
// receiver's device does not open.
#include "vin/sdi_rx.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/board_profile.h"
#include "vin/vi_status.h"
#include "vin/vin_test_fixture.h"

namespace {

class SdiRxTest : public VinFixture {
 protected:
  void TearDown() override {
    plat::SetBoard(plat::BoardProfileSim{});
    VinFixture::TearDown();
  }
  void Receiver(bool present) {
    std::string err;
    plat::SetBoard(plat::ParseBoardProfileSim(present ? "" : "absent /dev/cx259xx\n", &err));
    ASSERT_EQ(err, "");
  }
};

// The reads copy the value word when the device answered and leave the output as
// it was when the device does not open.
TEST_F(SdiRxTest, ReadsLeaveTheOutputWithoutTheDevice) {
  using Read = int32_t (*)(uint32_t, uint32_t, uint32_t*);
  const struct {
    const char* what;
    Read read;
  } reads[] = {{"ReadReg", Cx25930ReadReg}, {"GetParam8", Cx25930GetParam8}};
  for (const auto& r : reads) {
    for (bool present : {true, false}) {
      SCOPED_TRACE(std::string(r.what) + (present ? " with the device" : " without the device"));
      Receiver(present);
      uint32_t v = 55;
      testing::internal::CaptureStdout();
      EXPECT_EQ(r.read(0, 0x30C0, &v), present ? 0 : -1);
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(v, present ? 0u : 55u);  // the board's receiver answers 0
      EXPECT_EQ(out, present ? "" : "Can't open /dev/cx259xx");
    }
  }
}

// The loss read of the standard read counts as done whatever it returned: without
// the device a channel without signal keeps its loss flag and the read succeeds.
TEST_F(SdiRxTest, StandardReadGoesOnWhenTheLossReadFails) {
  Board(26, 4);
  dip_->boardType = 26;
  Receiver(false);
  viParam[1].bLossSig = 1;
  viParam[1].vs = 6;
  uint32_t st[2] = {0, 0};
  testing::internal::CaptureStdout();
  EXPECT_EQ(GetViChnVs(1, st), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(st[0], 1u);
  EXPECT_EQ(st[1], 6u);
}

}  // namespace
