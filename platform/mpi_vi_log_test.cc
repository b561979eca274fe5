// VI changes as the run logs them, and channels that are reconfigured or stalled.
#include "platform/mpi_vi.h"

#include <fstream>
#include <sstream>

#include "platform/board_profile.h"
#include "platform/mpi_sys_test_fixture.h"
#include "platform/run_env.h"

namespace {

class MpiViTest : public PhysRunFixture {
 protected:
  void SetUp() override {
    PhysRunFixture::SetUp();
    plat::ViReset();
    plat::SetBoard(plat::BoardProfileSim{});
  }
  void TearDown() override {
    plat::ViReset();
    PhysRunFixture::TearDown();
  }
  static VI_CHN_ATTR_S Attr(HI_U32 w, HI_U32 h) {
    VI_CHN_ATTR_S a{};
    a.stCapRect = {0, 0, w, h};
    a.stDestSize = {w, h};
    a.enPixFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_420;
    a.s32SrcFrameRate = a.s32FrameRate = -1;
    return a;
  }
  static HI_S32 Grab(HI_S32 chn, HI_U32* w) {
    VIDEO_FRAME_INFO_S f{};
    HI_S32 r = HI_MPI_VI_GetFrameTimeOut(chn, &f, 500);
    if (r == HI_SUCCESS) {
      *w = f.stVFrame.u32Width;
      HI_MPI_VI_ReleaseFrame(chn, &f);
    }
    return r;
  }
  std::string ViLog() const {
    std::ifstream f(run_ + "/chip" + std::to_string(plat::LocalChipId()) + ".vi.log");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

TEST_F(MpiViTest, ChannelKeepsDeliveringWhenItsCaptureGrows) {
  // 720p, then a reconfiguration to 1080p with the channel's last 720p frame still
  // held by the channel itself: the larger buffers must still be had.
  const VI_CHN_ATTR_S small = Attr(1280, 720), large = Attr(1920, 1080);
  ASSERT_EQ(HI_MPI_VI_SetChnAttr(4, &small), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VI_EnableChn(4), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VI_SetFrameDepth(4, 1), HI_SUCCESS);
  HI_U32 w = 0;
  ASSERT_EQ(Grab(4, &w), HI_SUCCESS);
  EXPECT_EQ(w, 1280u);
  ASSERT_EQ(HI_MPI_VI_DisableChn(4), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VI_SetChnAttr(4, &large), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VI_EnableChn(4), HI_SUCCESS);
  ASSERT_EQ(Grab(4, &w), HI_SUCCESS);
  EXPECT_EQ(w, 1920u);

  // Each accepted change is in the run's VI log, in order; refused ones are not.
  EXPECT_EQ(HI_MPI_VI_EnableChn(5), HI_ERR_VI_FAILED_NOTCONFIG);
  EXPECT_EQ(ViLog(),
            "chn 4 attr cap=0,0,1280x720 dest=1280x720 pix=19 fps=-1/-1\n"
            "chn 4 enable\n"
            "chn 4 disable\n"
            "chn 4 attr cap=0,0,1920x1080 dest=1920x1080 pix=19 fps=-1/-1\n"
            "chn 4 enable\n");
}

TEST_F(MpiViTest, StalledChannelTimesOutUntilReleased) {
  const VI_CHN_ATTR_S a = Attr(704, 576);
  ASSERT_EQ(HI_MPI_VI_SetChnAttr(0, &a), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VI_EnableChn(0), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VI_SetFrameDepth(0, 1), HI_SUCCESS);
  std::string err;
  ASSERT_EQ(plat::ApplyBoardEvent("stall 0", &err), 0) << err;
  HI_U32 w = 0;
  EXPECT_EQ(Grab(0, &w), HI_ERR_VI_BUF_EMPTY);
  ASSERT_EQ(plat::ApplyBoardEvent("unstall 0", &err), 0) << err;
  EXPECT_EQ(Grab(0, &w), HI_SUCCESS);
  EXPECT_EQ(w, 704u);
}

}  // namespace
