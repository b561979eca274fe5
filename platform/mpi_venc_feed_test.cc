// An encoder group bound to a VPSS port: each picture of the port is encoded once.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "platform/clock.h"
#include "platform/mpi_sys_test_fixture.h"
#include "platform/mpi_venc.h"
#include "platform/mpi_vpss.h"

namespace {

constexpr HI_S32 kVpssGrp = 81, kVpssPort = 1;
constexpr VENC_GRP kGrp = 5;
constexpr HI_U32 kW = 352, kH = 288;

class VencFeed : public PhysRunFixture {
 protected:
  void SetUp() override {
    PhysRunFixture::SetUp();
    plat::VpssReset();
    plat::VencResetAll();
    ASSERT_NO_FATAL_FAILURE(InitVbAndSys(128, kW * kH * 2, 8));
    VPSS_GRP_ATTR_S a{kW, kH, PIXEL_FORMAT_YUV_SEMIPLANAR_420, HI_FALSE, HI_FALSE, HI_TRUE, HI_TRUE, HI_TRUE, 0};
    ASSERT_EQ(HI_MPI_VPSS_CreateGrp(kVpssGrp, &a), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VPSS_EnableChn(kVpssGrp, kVpssPort), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VPSS_StartGrp(kVpssGrp), HI_SUCCESS);
    const MPP_CHN_S src{HI_ID_VPSS, kVpssGrp, kVpssPort}, dest{HI_ID_GROUP, kGrp, 0};
    ASSERT_EQ(HI_MPI_SYS_Bind(&src, &dest), HI_SUCCESS);
  }
  void TearDown() override {
    plat::VencResetAll();
    plat::VpssReset();
    PhysRunFixture::TearDown();
  }
  static void MakeEncoder() {
    VENC_CHN_ATTR_S a{};
    a.enType = kVencPayloadH264;
    a.stAttrH264e = {kW, kH, kW, kH, 245760, 2, 1, 0, 1, 0, 1};
    a.enRcMode = VENC_RC_MODE_H264CBRv2;
    a.stAttrH264Cbr = {25, 1, 25, 25, 512, 0};
    ASSERT_EQ(HI_MPI_VENC_CreateGroup(kGrp), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_CreateChn(kGrp, &a), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_SetMaxStreamCnt(kGrp, 64), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_RegisterChn(kGrp, kGrp), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_StartRecvPic(kGrp), HI_SUCCESS);
  }
  static void DropEncoder() {
    ASSERT_EQ(HI_MPI_VENC_StopRecvPic(kGrp), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_UnRegisterChn(kGrp), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_DestroyChn(kGrp), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_DestroyGroup(kGrp), HI_SUCCESS);
  }
  // Sends `n` pictures to the VPSS group, one every 20 ms, PTS 40,000 apart.
  static void SendPictures(uint32_t n) {
    std::vector<uint8_t> pic(kW * kH * 3 / 2);
    for (uint32_t i = 1; i <= n; ++i) {
      std::memset(pic.data(), static_cast<int>(16 + 9 * i), kW * kH);
      std::memset(pic.data() + kW * kH, 128, kW * kH / 2);
      VIDEO_FRAME_INFO_S f{};
      f.stVFrame = {kW, kH, 2, PIXEL_FORMAT_YUV_SEMIPLANAR_420, {0, 0, 0}, {pic.data(), pic.data() + kW * kH, nullptr},
                    {kW, kW, 0}, i * 40000ull, 2 * i};
      ASSERT_EQ(HI_MPI_VPSS_UserSendFrame(kVpssGrp, &f), HI_SUCCESS);
      plat::SleepUs(20000);
    }
  }
  // The PTS of every stream the channel holds.
  static std::vector<uint64_t> Drain() {
    std::vector<uint64_t> out;
    for (;;) {
      VENC_PACK_S packs[16];
      VENC_STREAM_S st{packs, 16, 0, 0};
      if (HI_MPI_VENC_GetStream(kGrp, &st, 0) != HI_SUCCESS) return out;
      if (st.u32PackCount) out.push_back(packs[0].u64PTS);
      HI_MPI_VENC_ReleaseStream(kGrp, &st);
    }
  }
};

// The encoder is made again at once after it was dropped (a new picture size or
// video standard does this): the feeder still waiting on the port from before must
// not leave a second one beside it, which took every picture twice.
TEST_F(VencFeed, GroupMadeAgainAtOnceTakesEachPictureOnce) {
  MakeEncoder();
  plat::SleepUs(5000);  // the feeder is waiting on the empty port
  DropEncoder();
  MakeEncoder();
  constexpr uint32_t kPictures = 12;
  SendPictures(kPictures);
  plat::SleepUs(100000);  // the last one encoded
  const std::vector<uint64_t> pts = Drain();
  const std::set<uint64_t> distinct(pts.begin(), pts.end());
  EXPECT_EQ(distinct.size(), pts.size()) << "a picture was encoded twice";
  EXPECT_GE(pts.size(), kPictures - 1);  // the port may skip one while the encoder is remade
  EXPECT_LE(pts.size(), kPictures);
}

}  // namespace
