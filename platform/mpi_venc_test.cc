#include "platform/mpi_venc.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>

#include <vector>

#include "platform/mpi_aenc.h"
#include "platform/mpi_sys_calls.h"

namespace {

VENC_CHN_ATTR_S Attr(uint32_t w, uint32_t h, uint32_t gop) {
  VENC_CHN_ATTR_S a{};
  a.enType = kVencPayloadH264;
  a.stAttrH264e = {w, h, w, h, 245760, 2, 1, 0, 1, 0, 1};
  a.enRcMode = VENC_RC_MODE_H264CBRv2;
  a.stAttrH264Cbr = {gop, 1, 25, 25, 512, 0};
  return a;
}

class VencTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::VencResetAll();
    plat::MpiClearFailures();
    y_.assign(352 * 288, 0);
    uv_.assign(352 * 144, 128);
  }
  void TearDown() override { plat::VencResetAll(); }
  void Open(uint32_t gop, uint32_t maxStreams = 8) {
    VENC_CHN_ATTR_S a = Attr(352, 288, gop);
    ASSERT_EQ(HI_MPI_VENC_CreateGroup(3), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_CreateChn(3, &a), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_SetMaxStreamCnt(3, maxStreams), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_RegisterChn(3, 3), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_StartRecvPic(3), HI_SUCCESS);
  }
  HI_S32 Send(uint32_t i) {
    for (size_t k = 0; k < y_.size(); ++k) y_[k] = static_cast<uint8_t>((k + i * 7) & 0xFF);
    VENC_PIC_S p{352, 288, y_.data(), uv_.data(), 352, 352, 0, uint64_t{i} * 40000};
    return HI_MPI_VENC_SendFrame(3, &p);
  }
  // Fetches one whole stream: NAL types and the PTS of its packs.
  bool Fetch(std::vector<uint32_t>* types, uint64_t* pts) {
    VENC_PACK_S packs[16];
    VENC_STREAM_S st{packs, 16, 0, 0};
    if (HI_MPI_VENC_GetStream(3, &st, 0) != HI_SUCCESS) return false;
    types->clear();
    for (uint32_t i = 0; i < st.u32PackCount; ++i) {
      const VENC_PACK_S& p = packs[i];
      EXPECT_GE(p.u32Len[0], 5u);
      EXPECT_EQ(p.pu8Addr[0][0] | p.pu8Addr[0][1] | p.pu8Addr[0][2], 0);
      EXPECT_EQ(p.pu8Addr[0][3], 1);
      EXPECT_EQ(p.bFrameEnd, i + 1 == st.u32PackCount);
      types->push_back(p.DataType);
      *pts = p.u64PTS;
    }
    EXPECT_EQ(HI_MPI_VENC_ReleaseStream(3, &st), HI_SUCCESS);
    return true;
  }
  std::vector<uint8_t> y_, uv_;
};

TEST_F(VencTest, KeyFramesCarryParameterSetsAtTheGop) {
  Open(10);
  std::vector<uint32_t> types;
  uint64_t pts = 0;
  for (uint32_t i = 0; i < 25; ++i) {
    ASSERT_EQ(Send(i), HI_SUCCESS);
    ASSERT_TRUE(Fetch(&types, &pts));
    EXPECT_EQ(pts, uint64_t{i} * 40000);
    if (i % 10 == 0) {
      EXPECT_EQ(types, (std::vector<uint32_t>{7, 8, 5})) << "frame " << i;
    } else {
      EXPECT_EQ(types, (std::vector<uint32_t>{1})) << "frame " << i;
    }
  }
  // An IDR on request.
  ASSERT_EQ(HI_MPI_VENC_RequestIDR(3), HI_SUCCESS);
  ASSERT_EQ(Send(25), HI_SUCCESS);
  ASSERT_TRUE(Fetch(&types, &pts));
  EXPECT_EQ(types.back(), 5u);
}

TEST_F(VencTest, QueueIsBoundedAndPollable) {
  Open(50, 2);
  int fd = HI_MPI_VENC_GetFd(3);
  ASSERT_GE(fd, 0);
  pollfd p{fd, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);
  EXPECT_EQ(Send(0), HI_SUCCESS);
  EXPECT_EQ(poll(&p, 1, 0), 1);
  EXPECT_EQ(Send(1), HI_SUCCESS);
  EXPECT_EQ(Send(2), HI_ERR_VENC_BUF_FULL);
  std::vector<uint32_t> types;
  uint64_t pts;
  ASSERT_TRUE(Fetch(&types, &pts));
  ASSERT_TRUE(Fetch(&types, &pts));
  EXPECT_FALSE(Fetch(&types, &pts));
  EXPECT_EQ(poll(&p, 1, 0), 0);
  // The picture refused while the buffer was full was never encoded: the next one
  // goes on from the last one encoded, with its own PTS.
  EXPECT_EQ(Send(3), HI_SUCCESS);
  ASSERT_TRUE(Fetch(&types, &pts));
  EXPECT_EQ(types, (std::vector<uint32_t>{1}));
  EXPECT_EQ(pts, 3u * 40000);
}

TEST_F(VencTest, GroupFrameRateAndShortPackArrays) {
  Open(50);
  VENC_GRP_FRMRATE_S r{25, 5};
  ASSERT_EQ(HI_MPI_VENC_SetGrpFrmRate(3, &r), HI_SUCCESS);
  for (uint32_t i = 0; i < 25; ++i) ASSERT_EQ(Send(i), HI_SUCCESS);
  VENC_CHN_STAT_S stat;
  ASSERT_EQ(HI_MPI_VENC_Query(3, &stat), HI_SUCCESS);
  EXPECT_EQ(stat.u32LeftStreamFrames, 5u);
  EXPECT_EQ(stat.u32CurPacks, 3u);
  // Two packs now, the third on the next fetch.
  VENC_PACK_S packs[2];
  VENC_STREAM_S st{packs, 2, 0, 0};
  ASSERT_EQ(HI_MPI_VENC_GetStream(3, &st, 0), HI_SUCCESS);
  EXPECT_EQ(st.u32PackCount, 2u);
  EXPECT_FALSE(packs[1].bFrameEnd);
  ASSERT_EQ(HI_MPI_VENC_ReleaseStream(3, &st), HI_SUCCESS);
  st.u32PackCount = 2;
  ASSERT_EQ(HI_MPI_VENC_GetStream(3, &st, 0), HI_SUCCESS);
  EXPECT_EQ(st.u32PackCount, 1u);
  EXPECT_TRUE(packs[0].bFrameEnd);
  ASSERT_EQ(HI_MPI_VENC_ReleaseStream(3, &st), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VENC_Query(3, &stat), HI_SUCCESS);
  EXPECT_EQ(stat.u32LeftStreamFrames, 4u);
}

TEST_F(VencTest, RefusesBadAttributesAndOrder) {
  VENC_CHN_ATTR_S a = Attr(352, 288, 0);
  EXPECT_EQ(HI_MPI_VENC_CreateChn(1, &a), HI_ERR_VENC_ILLEGAL_PARAM);
  a = Attr(352, 288, 25);
  a.stAttrH264e.u32PicWidth = 800;
  EXPECT_EQ(HI_MPI_VENC_CreateChn(1, &a), HI_ERR_VENC_ILLEGAL_PARAM);
  EXPECT_EQ(HI_MPI_VENC_CreateChn(VENC_MAX_GRP_NUM, &a), HI_ERR_VENC_INVALID_CHNID);
  a = Attr(352, 288, 25);
  ASSERT_EQ(HI_MPI_VENC_CreateChn(1, &a), HI_SUCCESS);
  EXPECT_EQ(HI_MPI_VENC_StartRecvPic(1), HI_ERR_VENC_NOT_PERM);  // not registered
  a.stAttrH264e.u32PicWidth = 176;
  EXPECT_EQ(HI_MPI_VENC_SetChnAttr(1, &a), HI_ERR_VENC_NOT_PERM);  // size is fixed
}

TEST(AencTest, DeliversPacedToneFrames) {
  plat::AencResetAll();
  AENC_CHN_ATTR_S a{kAencPayloadLpcm, 8000, 320, 0, 0};
  ASSERT_EQ(HI_MPI_AENC_CreateChn(0, &a), HI_SUCCESS);
  AUDIO_STREAM_S s{};
  ASSERT_EQ(HI_MPI_AENC_GetStream(0, &s, 100), HI_SUCCESS);
  EXPECT_EQ(s.u32Len, 640u);
  const int16_t* pcm = reinterpret_cast<const int16_t*>(s.pStream);
  EXPECT_EQ(pcm[0], 0);
  EXPECT_EQ(pcm[2], 8000);  // 1 kHz at 8 kHz: a quarter period is two samples
  EXPECT_EQ(HI_MPI_AENC_GetStream(0, &s, 0), HI_ERR_AENC_NOT_PERM);
  ASSERT_EQ(HI_MPI_AENC_ReleaseStream(0, &s), HI_SUCCESS);
  const uint64_t first = s.u64TimeStamp;
  ASSERT_EQ(HI_MPI_AENC_GetStream(0, &s, 100), HI_SUCCESS);
  EXPECT_EQ(s.u64TimeStamp - first, 40000u);
  plat::AencResetAll();
}

void LingerAtExit() { usleep(100000); }

// A feeder still running while the process exits reads the channel table: it must
// still be there after the destructors of the statics (the handler below, registered
// before the table exists, runs after them and gives the feeder time to look).
TEST(VencExitTest, FeederRunningAtExitFindsItsState) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit(LingerAtExit);
        VENC_CHN_ATTR_S a = Attr(352, 288, 10);
        HI_MPI_VENC_CreateGroup(3);
        HI_MPI_VENC_CreateChn(3, &a);
        HI_MPI_VENC_RegisterChn(3, 3);
        HI_MPI_VENC_StartRecvPic(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
