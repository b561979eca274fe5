/*
 * Runs the decoder through its public calls on streams that libavcodec encodes on the spot. The
 * pictures are flat and each has its own luma, so a test can tell from one pixel and the PTS which
 * picture it got. Channels are static and outlive a test, so the fixture destroys them after each
 * one. The cases cover the three codecs, the bounded queue with reset, the refusals, and delivery
 * to a bound VPSS group.
 */
#include "platform/mpi_vdec.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "platform/mpi_sys_test_fixture.h"
#include "platform/mpi_vpss.h"
#include "platform/run_env.h"

namespace {

constexpr uint32_t kW = 64, kH = 48;

// Access units of `n` flat pictures of luma 40 + 20 i made by a libavcodec encoder.
std::vector<std::vector<uint8_t>> Encode(const char* encoder, AVPixelFormat fmt, int n) {
  std::vector<std::vector<uint8_t>> units;
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
  // A missing encoder gives an empty list, and the size checks in the tests then fail instead of
  // skipping the codec.
  if (!codec) return units;
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->width = kW;
  ctx->height = kH;
  ctx->pix_fmt = fmt;
  ctx->time_base = {1, 25};
  ctx->gop_size = 10;
  // Without B frames the units come out in display order, so unit i is picture i.
  ctx->max_b_frames = 0;
  ctx->thread_count = 1;
  if (std::string(encoder) == "libx264") {
    // Stops libx264 from holding frames back for lookahead.
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
  }
  if (avcodec_open2(ctx, codec, nullptr) != 0) {
    avcodec_free_context(&ctx);
    return units;
  }
  AVFrame* f = av_frame_alloc();
  f->format = fmt;
  f->width = kW;
  f->height = kH;
  av_frame_get_buffer(f, 0);
  AVPacket* pkt = av_packet_alloc();
  // One round more than there are pictures: the last sends null, which drains the encoder. For n =
  // 4, rounds 0 to 3 send frames and round 4 drains.
  for (int i = 0; i <= n; ++i) {
    if (i < n) {
      // The encoder may still hold a reference to the previous picture's data. This gives the
      // frame its own copy before it is overwritten.
      av_frame_make_writable(f);
      for (uint32_t r = 0; r < kH; ++r) memset(f->data[0] + r * f->linesize[0], 40 + 20 * i, kW);
      for (uint32_t r = 0; r < kH / 2; ++r) {
        // Both formats used here are 4:2:0, so a chroma plane is 32x24, and 128 means no colour.
        memset(f->data[1] + r * f->linesize[1], 128, kW / 2);
        memset(f->data[2] + r * f->linesize[2], 128, kW / 2);
      }
      f->pts = i;
    }
    avcodec_send_frame(ctx, i < n ? f : nullptr);
    while (avcodec_receive_packet(ctx, pkt) == 0) {
      units.emplace_back(pkt->data, pkt->data + pkt->size);
      av_packet_unref(pkt);
    }
  }
  av_packet_free(&pkt);
  av_frame_free(&f);
  avcodec_free_context(&ctx);
  return units;
}

class VdecTest : public PhysRunFixture {
 protected:
  // A channel left behind would make a later create of the same number return EXIST.
  void TearDown() override {
    plat::VdecReset();
    PhysRunFixture::TearDown();
  }
  HI_S32 Create(VDEC_CHN chn, HI_U32 enType, HI_U32 bufSize = 100000) {
    VDEC_CHN_ATTR_S a{};
    a.enType = enType;
    a.u32BufSize = bufSize;
    a.u32Priority = 10;
    a.u32PicWidth = kW;
    a.u32PicHeight = kH;
    // Filled in for MJPEG too. The decoder only stores this part of the attributes and hands it
    // back.
    a.stVdecVideoAttr = {1, 1, HI_FALSE};
    return HI_MPI_VDEC_CreateChn(chn, &a);
  }
  HI_S32 Send(VDEC_CHN chn, const std::vector<uint8_t>& au, HI_U64 pts) {
    // The stream struct wants a non-const pointer, though the send only reads the bytes. The
    // timeout of -1 has no effect, as SendStream ignores it.
    VDEC_STREAM_S s{const_cast<HI_U8*>(au.data()), static_cast<HI_U32>(au.size()), pts, HI_FALSE};
    return HI_MPI_VDEC_SendStream(chn, &s, -1);
  }
};

TEST_F(VdecTest, EachSendGivesItsPictureWithPtsAndLuma) {
  struct Case {
    const char* encoder;
    AVPixelFormat fmt;
    HI_U32 enType;
  };
  const Case cases[] = {
      {"libx264", AV_PIX_FMT_YUV420P, 96},
      {"mpeg4", AV_PIX_FMT_YUV420P, 230},
      {"mjpeg", AV_PIX_FMT_YUVJ420P, 1002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoder);
    const auto units = Encode(c.encoder, c.fmt, 4);
    ASSERT_EQ(units.size(), 4u);
    ASSERT_EQ(Create(2, c.enType), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VDEC_StartRecvStream(2), HI_SUCCESS);
    for (size_t i = 0; i < units.size(); ++i) {
      // The PTS runs 1000, 41000, 81000, 121000, so a late or swapped picture shows up.
      ASSERT_EQ(Send(2, units[i], 1000 + 40000 * i), HI_SUCCESS);
      VIDEO_FRAME_INFO_S f{};
      // A timeout of 0 is enough because the picture is queued before the send returns.
      ASSERT_EQ(HI_MPI_VDEC_GetImage(2, &f, 0), HI_SUCCESS) << "picture " << i;
      EXPECT_EQ(f.stVFrame.u64pts, 1000 + 40000 * i);
      EXPECT_EQ(f.stVFrame.u32Width, kW);
      EXPECT_EQ(f.stVFrame.enPixelFormat, PIXEL_FORMAT_YUV_SEMIPLANAR_420);
      const auto* y = static_cast<const uint8_t*>(f.stVFrame.pVirAddr[0]);
      const auto* uv = static_cast<const uint8_t*>(f.stVFrame.pVirAddr[1]);
      // Lossy coding shifts the luma a little. A tolerance of 6 allows for that and still tells
      // neighbours apart, as they differ by 20.
      EXPECT_NEAR(y[kW * 20 + 30], 40 + 20 * static_cast<int>(i), 6);
      EXPECT_NEAR(uv[kW * 10 + 7], 128, 6);
      EXPECT_EQ(HI_MPI_VDEC_ReleaseImage(2, &f), HI_SUCCESS);
    }
    VDEC_CHN_STAT_S st{};
    ASSERT_EQ(HI_MPI_VDEC_Query(2, &st), HI_SUCCESS);
    EXPECT_EQ(st.u32DecodeStreamFrames, 4u);
    // The next codec creates channel 2 again, which works only after this destroy.
    ASSERT_EQ(HI_MPI_VDEC_DestroyChn(2), HI_SUCCESS);
  }
  std::ifstream log(plat::RunPath(("chip" + std::to_string(plat::LocalChipId()) + ".vdec.log").c_str()));
  int lines = 0;
  for (std::string l; std::getline(log, l);) ++lines;
  // Three codecs with four pictures each, one line per picture.
  EXPECT_EQ(lines, 12);
}

TEST_F(VdecTest, DisplayFramesBoundTheQueueOldestDropped) {
  const auto units = Encode("mjpeg", AV_PIX_FMT_YUVJ420P, 3);
  ASSERT_EQ(units.size(), 3u);
  ASSERT_EQ(Create(0, 1002), HI_SUCCESS);
  VDEC_PRTCL_PARAM_S p{};
  // Read, change one word, write back: the set replaces the whole block, so the other words have
  // to be kept.
  ASSERT_EQ(HI_MPI_VDEC_GetPrtclParam(0, &p), HI_SUCCESS);
  p.au32Param[kVdecPrtclDisplayFrames] = 1;
  ASSERT_EQ(HI_MPI_VDEC_SetPrtclParam(0, &p), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VDEC_StartRecvStream(0), HI_SUCCESS);
  // With room for one picture, PTS 0 and 1 are pushed out in turn and only 2 is left.
  for (size_t i = 0; i < units.size(); ++i) ASSERT_EQ(Send(0, units[i], i), HI_SUCCESS);
  VIDEO_FRAME_INFO_S f{};
  ASSERT_EQ(HI_MPI_VDEC_GetImage(0, &f, 0), HI_SUCCESS);
  EXPECT_EQ(f.stVFrame.u64pts, 2u);
  EXPECT_EQ(HI_MPI_VDEC_GetImage(0, &f, 20), HI_ERR_VDEC_BUF_EMPTY);  // times out
  // A reset needs receiving stopped and drops what waits.
  ASSERT_EQ(Send(0, units[0], 9), HI_SUCCESS);
  // The refused reset leaves the picture with PTS 9 in the queue.
  EXPECT_EQ(HI_MPI_VDEC_ResetChn(0), HI_ERR_VDEC_NOT_PERM);
  ASSERT_EQ(HI_MPI_VDEC_StopRecvStream(0), HI_SUCCESS);
  EXPECT_EQ(Send(0, units[0], 10), HI_ERR_VDEC_NOT_PERM);
  ASSERT_EQ(HI_MPI_VDEC_ResetChn(0), HI_SUCCESS);
  VDEC_CHN_STAT_S st{};
  ASSERT_EQ(HI_MPI_VDEC_Query(0, &st), HI_SUCCESS);
  // Zero shows that the second reset dropped that picture, since the send with PTS 10 was never
  // accepted.
  EXPECT_EQ(st.u32LeftPics, 0u);
}

TEST_F(VdecTest, RefusalsLeaveTheChannelUsable) {
  // The zone of the channel has no room for its stream buffer.
  plat::MmzSetZone("tiny", 4096);
  const MPP_CHN_S me{HI_ID_VDEC, 0, 5};
  ASSERT_EQ(HI_MPI_SYS_SetMemConf(&me, "tiny"), HI_SUCCESS);
  // 152064 bytes can't come out of a zone of 4096.
  EXPECT_EQ(Create(5, 96, 152064), HI_ERR_VDEC_NOMEM);
  // Numbers run from 0 to 63, so 64 is the first one out of range.
  EXPECT_EQ(Create(64, 96), HI_ERR_VDEC_INVALID_CHNID);
  EXPECT_EQ(Create(1, 97), HI_ERR_VDEC_NOT_SUPPORT);
  const auto units = Encode("mjpeg", AV_PIX_FMT_YUVJ420P, 1);
  ASSERT_EQ(units.size(), 1u);
  // One byte too small for the unit, to hit the size check at its edge.
  ASSERT_EQ(Create(1, 1002, static_cast<HI_U32>(units[0].size() - 1)), HI_SUCCESS);
  EXPECT_EQ(Create(1, 1002), HI_ERR_VDEC_EXIST);
  ASSERT_EQ(HI_MPI_VDEC_StartRecvStream(1), HI_SUCCESS);
  EXPECT_EQ(Send(1, units[0], 0), HI_ERR_VDEC_BUF_FULL);  // above u32BufSize
  const std::vector<uint8_t> junk(100, 0x5A);
  EXPECT_EQ(Send(1, junk, 0), HI_SUCCESS);  // undecodable: counted, no picture
  VIDEO_FRAME_INFO_S f{};
  EXPECT_EQ(HI_MPI_VDEC_GetImage(1, &f, 0), HI_ERR_VDEC_BUF_EMPTY);
  f.u32PoolId = 3;
  // No picture was queued on this channel, so nobody holds buffer 3.
  EXPECT_EQ(HI_MPI_VDEC_ReleaseImage(1, &f), HI_ERR_VDEC_ILLEGAL_PARAM);
}

}  // namespace

namespace {

TEST_F(VdecTest, BoundGroupGetsEachPicture) {
  ASSERT_NO_FATAL_FAILURE(InitVbAndSys(16, kW * kH * 2, 4));
  VPSS_GRP_ATTR_S ga{kW, kH, PIXEL_FORMAT_YUV_SEMIPLANAR_420, HI_FALSE, HI_FALSE, HI_FALSE, HI_FALSE, HI_FALSE, 1};
  ASSERT_EQ(HI_MPI_VPSS_CreateGrp(7, &ga), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VPSS_EnableChn(7, 1), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VPSS_StartGrp(7), HI_SUCCESS);
  const MPP_CHN_S src{HI_ID_VDEC, 0, 3}, dst{HI_ID_VPSS, 7, 0};
  // Bound before channel 3 exists. That works because the decoder looks the binding up for each
  // picture.
  ASSERT_EQ(HI_MPI_SYS_Bind(&src, &dst), HI_SUCCESS);
  const auto units = Encode("mjpeg", AV_PIX_FMT_YUVJ420P, 2);
  ASSERT_EQ(units.size(), 2u);
  ASSERT_EQ(Create(3, 1002), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VDEC_StartRecvStream(3), HI_SUCCESS);
  // Nothing reads channel 3's own queue here. Its two pictures fit the default depth, and a full
  // queue would not block a send anyway.
  for (size_t i = 0; i < units.size(); ++i) {
    ASSERT_EQ(Send(3, units[i], 5000 + i), HI_SUCCESS);
    VIDEO_FRAME_INFO_S f{};
    // Unlike GetImage after a send, this allows up to 500 ms for the group to deliver.
    ASSERT_EQ(HI_MPI_VPSS_GetChnFrame(7, 1, &f, 500), HI_SUCCESS) << i;
    EXPECT_EQ(f.stVFrame.u64pts, 5000 + i);
    EXPECT_NEAR(static_cast<const uint8_t*>(f.stVFrame.pVirAddr[0])[100], 40 + 20 * static_cast<int>(i), 6);
    HI_MPI_VPSS_ReleaseChnFrame(7, 1, &f);
  }
  HI_MPI_SYS_UnBind(&src, &dst);
  // The fixture's teardown names only the VDEC channels, so the group is cleared here.
  plat::VpssReset();
}

}  // namespace
