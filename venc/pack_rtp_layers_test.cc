// A layered stream of the platform encoder (reference mode 5) through the RTP path:
// every frame's layer is written into its slices, and the record's rtpPackMode keeps
// the layers it names.
#include <gtest/gtest.h>

#include <vector>

#include "platform/mpi_venc.h"
#include "venc/pack_svc_test_util.h"

namespace {

constexpr VENC_CHN kChn = 5;
constexpr uint32_t kGop = 12;

class RtpLayers : public packsvc::PackSvcTest {
 protected:
  void SetUp() override {
    PackSvcTest::SetUp();
    plat::VencResetAll();
    VENC_CHN_ATTR_S a{};
    a.enType = kVencPayloadH264;
    a.stAttrH264e = {176, 144, 176, 144, 245760, 2, 1, 0, 1, 0, 1};
    a.enRcMode = VENC_RC_MODE_H264CBRv2;
    a.stAttrH264Cbr = {kGop, 1, 25, 25, 256, 0};
    ASSERT_EQ(HI_MPI_VENC_CreateGroup(kChn), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_CreateChn(kChn, &a), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_SetH264eRefMode(kChn, kVencRefModeLayered), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_RegisterChn(kChn, kChn), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_StartRecvPic(kChn), HI_SUCCESS);
    y_.assign(176 * 144, 0);
    uv_.assign(176 * 72, 128);
  }
  void TearDown() override {
    plat::VencResetAll();
    PackSvcTest::TearDown();
  }
  // Encodes picture i and packs it as record 0's video.
  void EncodeAndPack(uint32_t i) {
    for (size_t k = 0; k < y_.size(); ++k) y_[k] = static_cast<uint8_t>((k + i * 5) & 0xFF);
    const VENC_PIC_S p{176, 144, y_.data(), uv_.data(), 176, 176, HI_FALSE, uint64_t{i} * 40000};
    ASSERT_EQ(HI_MPI_VENC_SendFrame(kChn, &p), HI_SUCCESS);
    VENC_PACK_S packs[16];
    VENC_STREAM_S st{packs, 16, 0, 0};
    ASSERT_EQ(HI_MPI_VENC_GetStream(kChn, &st, 0), HI_SUCCESS);
    StreamPack(0, &st, 1);
    ASSERT_EQ(HI_MPI_VENC_ReleaseStream(kChn, &st), HI_SUCCESS);
  }
  // nal_ref_idc of each video frame in the net pool: that of the payload (or FU
  // indicator) of its marked packet.
  static std::vector<uint32_t> FrameRefIdc(const std::vector<uint8_t>& pool) {
    std::vector<uint32_t> out;
    for (size_t off = 0; off + 4 <= pool.size();) {
      const uint32_t total = pool[off + 2] | pool[off + 3] << 8;
      if (pool[off] != 0x03 || total < 16 || off + total > pool.size()) break;
      const uint8_t* rtp = &pool[off + 4];
      size_t head = 12;
      if (rtp[0] & 0x10) head += 4 + 4 * (rtp[head + 2] << 8 | rtp[head + 3]);
      if ((rtp[1] & 0x7F) == 96 && (rtp[1] & 0x80) && head < total - 4) out.push_back((rtp[head] >> 5) & 3);
      off += (total + 3) & ~3u;
    }
    return out;
  }
  std::vector<uint8_t> y_, uv_;
};

TEST_F(RtpLayers, PackModeKeepsTheLayersItNames) {
  // Groups of four: base (a key frame every 12), top, middle, top; the packer writes
  // layers 3, 4, 2, 4 as nal_ref_idc 3, 0, 2, 0.
  struct Case {
    uint32_t mode;
    std::vector<uint32_t> refIdc;
  };
  const Case cases[] = {
      {0, {3, 0, 2, 0, 3, 0, 2, 0, 3, 0, 2, 0}},
      {1, {3, 2, 3, 2, 3, 2}},
      {2, {3, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rtpPackMode " << c.mode);
    Start(0, 0x04);
    LocalRecord(0, kStreamVideo, 176, 144);
    NetPoolDesc& net = NetPool(0);
    encCtrl[0].rtpPackMode = c.mode;
    ASSERT_EQ(HI_MPI_VENC_RequestIDR(kChn), HI_SUCCESS);
    for (uint32_t i = 0; i < kGop; ++i) EncodeAndPack(i);
    EXPECT_EQ(FrameRefIdc(Bytes(net)), c.refIdc);
  }
}

}  // namespace
