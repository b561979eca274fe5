// Frames sent to a VPSS group while its ports read them, and the VO screen frames.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/mpi_sys_test_fixture.h"
#include "platform/mpi_vo.h"
#include "platform/mpi_vpss.h"

namespace {

class VpssUserFrames : public PhysRunFixture {
 protected:
  void SetUp() override {
    PhysRunFixture::SetUp();
    plat::VpssReset();
    VPSS_GRP_ATTR_S a{720, 576, PIXEL_FORMAT_YUV_SEMIPLANAR_420, HI_FALSE, HI_FALSE, HI_TRUE, HI_TRUE, HI_TRUE, 0};
    ASSERT_EQ(HI_MPI_VPSS_CreateGrp(kGrp, &a), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VPSS_EnableChn(kGrp, 1), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VPSS_StartGrp(kGrp), HI_SUCCESS);
  }
  void TearDown() override {
    plat::VpssReset();
    PhysRunFixture::TearDown();
  }
  static constexpr HI_S32 kGrp = 82;
};

// Every picture a port hands out is one whole sent picture, never one that a later
// send wrote over while the port was reading it.
TEST_F(VpssUserFrames, APortNeverSeesAPictureHalfWrittenByTheNextSend) {
  constexpr HI_U32 kW = 704, kH = 576;
  std::atomic<bool> done{false};
  std::thread sender([&] {
    std::vector<uint8_t> pic(kW * kH * 3 / 2);
    for (uint32_t n = 0; n < 300; ++n) {
      std::fill(pic.begin(), pic.end(), static_cast<uint8_t>(16 + n % 200));
      VIDEO_FRAME_INFO_S f{};
      f.stVFrame = {kW, kH, 2, PIXEL_FORMAT_YUV_SEMIPLANAR_420, {0, 0, 0}, {pic.data(), pic.data() + kW * kH, nullptr},
                    {kW, kW, 0}, n * 40000ull, 2 * n};
      HI_MPI_VPSS_UserSendFrame(kGrp, &f);
      plat::SleepUs(200);
    }
    done = true;
  });
  uint32_t seen = 0;
  while (!done) {
    VIDEO_FRAME_INFO_S out{};
    if (HI_MPI_VPSS_GetChnFrame(kGrp, 1, &out, 20) != HI_SUCCESS) continue;
    const auto* y = static_cast<const uint8_t*>(out.stVFrame.pVirAddr[0]);
    const uint8_t first = y[0], last = y[kW * kH - 1];
    HI_MPI_VPSS_ReleaseChnFrame(kGrp, 1, &out);
    ASSERT_EQ(first, last) << "picture " << seen;
    ++seen;
  }
  sender.join();
  EXPECT_GT(seen, 10u);
}

// A screen frame is the device's size; within one display frame the stamp repeats,
// and every frame taken is given back.
class VoScreen : public PhysRunFixture {};

TEST_F(VoScreen, SizeStampAndRelease) {
  ASSERT_TRUE(plat::VoSetScreen(2, 720, 480, 30));
  EXPECT_FALSE(plat::VoSetScreen(2, 8, 480, 30));
  EXPECT_FALSE(plat::VoSetScreen(VO_MAX_DEV_NUM, 720, 480, 30));
  VIDEO_FRAME_INFO_S a{}, b{};
  ASSERT_EQ(HI_MPI_VO_GetScreenFrame(2, &a), HI_SUCCESS);
  EXPECT_EQ((std::pair{a.stVFrame.u32Width, a.stVFrame.u32Height}), (std::pair{720u, 480u}));
  EXPECT_EQ(a.stVFrame.u64pts % 33333, 0u);
  ASSERT_EQ(HI_MPI_VO_GetScreenFrame(2, &b), HI_SUCCESS);
  EXPECT_GE(b.stVFrame.u64pts, a.stVFrame.u64pts);
  EXPECT_EQ(HI_MPI_VO_ReleaseScreenFrame(2, &a), HI_SUCCESS);
  EXPECT_EQ(HI_MPI_VO_ReleaseScreenFrame(2, &b), HI_SUCCESS);
  EXPECT_EQ(HI_MPI_VO_GetScreenFrame(VO_MAX_DEV_NUM, &a), HI_ERR_VO_INVALID_DEVID);
  EXPECT_EQ(HI_MPI_VO_GetScreenFrame(2, nullptr), HI_ERR_VO_NULL_PTR);
  ASSERT_TRUE(plat::VoSetScreen(2, 720, 576, 25));
}

}  // namespace
