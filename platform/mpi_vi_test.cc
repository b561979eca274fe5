// The capture model of VI and VPSS: a consumer gets every captured frame in turn
// with its capture PTS, even when it comes late, within its queue depth.
#include "platform/mpi_vi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/board_profile.h"
#include "platform/clock.h"
#include "platform/mpi_sys_test_fixture.h"
#include "platform/mpi_vpss.h"
#include "platform/pic_draw.h"
#include "platform/vi_test_util.h"

namespace {

constexpr uint32_t kW = 352, kH = 288;
constexpr uint64_t kPeriodUs = 40000;  // 25 frames per second

struct Got {
  HI_U32 ref;
  uint64_t pts;
};

class ViCaptureTest : public PhysRunFixture {
 protected:
  void SetUp() override {
    PhysRunFixture::SetUp();
    plat::BoardProfileSim b;
    plat::BoardCam cam;
    cam.chan = 7;
    cam.viChn = 0;
    cam.vs = 6;  // 25 frames per second
    b.cams.push_back(cam);
    plat::SetBoard(b);
    plat::ViReset();
    plat::VpssReset();
    StartViChn(0, kW, kH);
  }
  void TearDown() override {
    plat::VpssReset();
    plat::ViReset();
    plat::SetBoard({});
    PhysRunFixture::TearDown();
  }
  // The frame after `last` for a consumer of queue depth `depth`; checks that the
  // picture is the one captured as that frame (the box of the pattern is where
  // that frame number puts it).
  Got Take(HI_U32 last, HI_U32 depth) {
    VIDEO_FRAME_INFO_S f{};
    EXPECT_EQ(plat::ViTakeFrame(0, last, depth, 1000, &f), HI_SUCCESS);
    const VIDEO_FRAME_S& v = f.stVFrame;
    const auto* y = static_cast<const uint8_t*>(v.pVirAddr[0]);
    if (y) {
      EXPECT_EQ(y[plat::PatternBoxX(v.u32TimeRef / 2, kW)], 200) << "frame " << v.u32TimeRef / 2;
    }
    plat::ViPutFrame(0, &f);
    return {v.u32TimeRef, v.u64pts};
  }
};

TEST_F(ViCaptureTest, ALateConsumerGetsEveryFrameInTurnWithItsCapturePts) {
  // Two consumers: one keeps up, one comes back after three frame periods.
  Got a = Take(0xFFFFFFFF, 16), b = a;
  for (int i = 0; i < 3; ++i) {
    Got n = Take(a.ref, 16);
    EXPECT_EQ(n.ref, a.ref + 2);
    EXPECT_EQ(n.pts, a.pts + kPeriodUs);
    a = n;
  }
  plat::SleepUs(3 * kPeriodUs);
  for (int i = 0; i < 8; ++i) {
    Got n = Take(b.ref, 16);
    EXPECT_EQ(n.ref, b.ref + 2) << "step " << i;
    EXPECT_EQ(n.pts, b.pts + kPeriodUs) << "step " << i;
    b = n;
  }
}

TEST_F(ViCaptureTest, AConsumerTooFarBehindLosesTheOldestFrames) {
  Got first = Take(0xFFFFFFFF, 2);
  plat::SleepUs(6 * kPeriodUs);
  // Six frames captured since, of which a queue of two kept the last two.
  Got next = Take(first.ref, 2);
  EXPECT_GE(next.ref, first.ref + 2 * 5);
  Got after = Take(next.ref, 2);
  EXPECT_GT(after.ref, next.ref);
  // Whatever was lost, every PTS is the capture time of its frame number.
  EXPECT_EQ(next.pts - first.pts, (next.ref - first.ref) / 2 * kPeriodUs);
  EXPECT_EQ(after.pts - first.pts, (after.ref - first.ref) / 2 * kPeriodUs);
}

TEST_F(ViCaptureTest, NoFramesExistFromAStallOrWhileDisabled) {
  Got before = Take(0xFFFFFFFF, 8);
  std::string err;
  ASSERT_EQ(plat::ApplyBoardEvent("stall 0", &err), 0) << err;
  VIDEO_FRAME_INFO_S f{};
  EXPECT_EQ(plat::ViTakeFrame(0, before.ref, 8, 3 * kPeriodUs / 1000, &f), HI_ERR_VI_BUF_EMPTY);
  const uint64_t released = plat::MonotonicUs();
  ASSERT_EQ(plat::ApplyBoardEvent("unstall 0", &err), 0) << err;
  // The queue holds nothing from before the stall's end.
  Got after = Take(before.ref, 8);
  EXPECT_GT(after.ref, before.ref + 2);
  EXPECT_GE(after.pts, released);
  // Numbers and PTS go on across a disable.
  ASSERT_EQ(HI_MPI_VI_DisableChn(0), HI_SUCCESS);
  EXPECT_EQ(plat::ViTakeFrame(0, after.ref, 8, 0, &f), HI_ERR_VI_NOT_PERM);
  ASSERT_EQ(HI_MPI_VI_EnableChn(0), HI_SUCCESS);
  Got again = Take(after.ref, 8);
  EXPECT_GT(again.ref, after.ref);
  EXPECT_GT(again.pts, after.pts);
}

TEST_F(ViCaptureTest, VpssPortHandsOutEveryInputPictureScaled) {
  ASSERT_NO_FATAL_FAILURE(InitVbAndSys(16, kW * kH * 2, 4));
  VPSS_GRP_ATTR_S ga{kW, kH, PIXEL_FORMAT_YUV_SEMIPLANAR_420, 0, 0, 0, 0, 0, 1};
  ASSERT_EQ(HI_MPI_VPSS_CreateGrp(3, &ga), HI_SUCCESS);
  VPSS_CHN_MODE_S m{VPSS_CHN_MODE_USER, 176, 144, 0, PIXEL_FORMAT_YUV_SEMIPLANAR_420};
  ASSERT_EQ(HI_MPI_VPSS_SetChnMode(3, 1, &m), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VPSS_EnableChn(3, 1), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VPSS_StartGrp(3), HI_SUCCESS);
  MPP_CHN_S vi{HI_ID_VIU, 0, 0}, in{HI_ID_VPSS, 3, 0};
  ASSERT_EQ(HI_MPI_SYS_Bind(&vi, &in), HI_SUCCESS);
  std::vector<Got> got;
  for (int i = 0; i < 10; ++i) {
    if (i == 2) plat::SleepUs(3 * kPeriodUs);  // a slow consumer, well inside the queue
    VIDEO_FRAME_INFO_S f{};
    ASSERT_EQ(HI_MPI_VPSS_GetChnFrame(3, 1, &f, 1000), HI_SUCCESS);
    EXPECT_EQ(f.stVFrame.u32Width, 176u);
    got.push_back({f.stVFrame.u32TimeRef, f.stVFrame.u64pts});
    ASSERT_EQ(HI_MPI_VPSS_ReleaseChnFrame(3, 1, &f), HI_SUCCESS);
  }
  for (size_t i = 1; i < got.size(); ++i) {
    EXPECT_EQ(got[i].ref, got[i - 1].ref + 2) << "picture " << i;
    EXPECT_EQ(got[i].pts, got[i - 1].pts + kPeriodUs) << "picture " << i;
  }
  HI_MPI_SYS_UnBind(&vi, &in);
}

}  // namespace
