// The no-signal pictures: the bitmap's place and byte order, the blocks and frame
// descriptions of the start, and where a decode channel's picture goes.
#include "analysis/nosignal_img.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis_start.h"
#include "core/wire/dsp_init_para.h"
#include "platform/mpi_sys_calls.h"
#include "platform/mpi_sys_test_fixture.h"
#include "platform/mpi_vpss.h"
#include "vout/disp_chan.h"

namespace {

// Where the test says decode channels are shown.
DecDispLink g_link{};
// Matches no channel the tests use, so every channel counts as unknown until a test sets both this
// and g_link.
uint32_t g_linkChan = 0xFFFFFFFF;

}  // namespace

// Stands outside the unnamed namespaces because it defines the function the header declares, and
// the picture code must be able to link to it. Only g_linkChan is known; for other channels `link`
// is left untouched.
bool GetDecDispLink(uint32_t chan, DecDispLink* link) {
  if (chan != g_linkChan) return false;
  *link = g_link;
  return true;
}

namespace {

// Bitmap bytes: luma (r * 7 + c) & 0xFF, chroma 1 + (r * 5 + c) & 0x7F.
std::vector<uint8_t> Bitmap() {
  // Luma comes first, 80 rows of 352 bytes, then 40 rows of 352 chroma bytes starting at
  // kNoSignalLumaLen.
  std::vector<uint8_t> b(kNoSignalBitmapLen);
  for (uint32_t r = 0; r < 80; ++r)
    for (uint32_t c = 0; c < 352; ++c) b[r * 352 + c] = static_cast<uint8_t>(r * 7 + c);
  // The added 1 keeps chroma within 1..128, so a chroma byte of the bitmap is never zero.
  for (uint32_t r = 0; r < 40; ++r)
    for (uint32_t c = 0; c < 352; ++c) b[kNoSignalLumaLen + r * 352 + c] = static_cast<uint8_t>(1 + ((r * 5 + c) & 0x7F));
  return b;
}

TEST(NosignalExpand, BitmapIsCentredWithChromaPairsSwappedAndEachChromaRowWrittenTwice) {
  const std::vector<uint8_t> bmp = Bitmap();
  for (const uint32_t h : {576u, 480u}) {
    SCOPED_TRACE(h);
    // The first luma row centres the 80 bitmap rows: (576 - 80) / 2 = 248 and (480 - 80) / 2 =
    // 200. Chroma has half the rows, so its box starts at 124 or 100.
    const uint32_t first = h == 576 ? 248 : 200;
    // The planes start filled with 1, which is neither background value, so a background byte that
    // is left unwritten fails the comparison.
    std::vector<uint8_t> y(704 * h, 1), uv(704 * h / 2, 1);
    ExpandNosignalBitmap(bmp.data(), h, y.data(), uv.data());
    for (uint32_t r = 0; r < h; ++r)
      for (uint32_t c = 0; c < 704; ++c) {
        const bool in = r >= first && r < first + 80 && c >= 176 && c < 528;
        // The cast wraps the sum exactly as Bitmap() does: the last byte, row 79 and column 351,
        // is 553 + 351 = 904, stored as 136.
        const uint8_t want = in ? static_cast<uint8_t>((r - first) * 7 + (c - 176)) : 16;
        ASSERT_EQ(y[r * 704 + c], want) << r << "," << c;
      }
    for (uint32_t r = 0; r < h / 2; ++r)
      for (uint32_t c = 0; c < 704; ++c) {
        const bool in = r >= first / 2 && r < first / 2 + 40 && c >= 176 && c < 528;
        // Flipping the lowest bit swaps the two bytes of each pair: column 176 expects bitmap byte
        // 1 and column 177 expects byte 0. Left of the box the subtraction wraps, but the value is
        // used only when `in` holds.
        const uint32_t br = r - first / 2, bc = (c - 176) ^ 1;  // b1 b0 b3 b2
        const uint8_t want = in ? static_cast<uint8_t>(1 + ((br * 5 + bc) & 0x7F)) : 128;
        ASSERT_EQ(uv[r * 704 + c], want) << r << "," << c;
      }
  }
}

// Zero bytes are copied as they are and not treated as background. The probes sit on the first and
// last byte of the box, rows 248..327 and columns 176..527 in luma, rows 124..163 in chroma, and
// just outside it.
TEST(NosignalExpand, AllZeroBitmapGivesABlackBoxOnBlack) {
  const std::vector<uint8_t> bmp(kNoSignalBitmapLen, 0);
  std::vector<uint8_t> y(704 * 576), uv(704 * 288);
  ExpandNosignalBitmap(bmp.data(), 576, y.data(), uv.data());
  EXPECT_EQ(y[248 * 704 + 176], 0);
  EXPECT_EQ(y[327 * 704 + 527], 0);
  EXPECT_EQ(y[247 * 704 + 176], 16);
  EXPECT_EQ(y[248 * 704 + 528], 16);
  EXPECT_EQ(uv[124 * 704 + 176], 0);
  EXPECT_EQ(uv[163 * 704 + 527], 0);
  EXPECT_EQ(uv[164 * 704 + 176], 128);
  EXPECT_EQ(uv[124 * 704 + 175], 128);
}

class NosignalTest : public PhysRunFixture {
 protected:
  void SetUp() override {
    PhysRunFixture::SetUp();
    plat::VpssReset();
    saved_ = g_pDspInitPara;
    // Zeroed memory makes every start parameter a test does not set read as 0.
    dip_ = static_cast<DspInitPara*>(std::calloc(1, sizeof(DspInitPara)));
    g_pDspInitPara = dip_;
    g_NosignalImg = {};
    g_DecNosignalImg[0] = g_DecNosignalImg[1] = {};
    g_link = {};
    g_linkChan = 0xFFFFFFFF;
  }
  void TearDown() override {
    plat::VpssReset();
    // The global goes back to its old value before the block is freed, so it never points at
    // released memory.
    g_pDspInitPara = saved_;
    std::free(dip_);
    PhysRunFixture::TearDown();
  }
  // Common pools: a default-zone and a "ddr1" pool of 608,256-byte blocks.
  static void StartPools(HI_U32 defaultBlocks, HI_U32 ddr1Blocks) {
    VB_CONF_S vb{};
    vb.u32MaxPoolCnt = 128;
    // One block holds the largest picture: 704 * 576 * 3 / 2 = 608,256 bytes. The array position
    // is the pool id the tests compare, 0 for the default zone and 1 for "ddr1".
    vb.astCommPool[0] = {608256, defaultBlocks, ""};
    vb.astCommPool[1] = {608256, ddr1Blocks, "ddr1"};
    // The video-buffer pools have to be configured and initialised before the system is, so the
    // order of these four calls matters.
    ASSERT_EQ(HI_MPI_VB_SetConf(&vb), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VB_Init(), HI_SUCCESS);
    MPP_SYS_CONF_S sys{64};
    ASSERT_EQ(HI_MPI_SYS_SetConf(&sys), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_SYS_Init(), HI_SUCCESS);
  }
  // Joins the logged calls into one string so that a test can search for a call or its arguments
  // and compare positions to check the order.
  static std::string Calls() {
    std::string s;
    for (const std::string& c : plat::MpiCallLog()) s += c + ";";
    return s;
  }
  DspInitPara* dip_ = nullptr;
  DspInitPara* saved_ = nullptr;
};

// In these cases standard 2 gives 576 rows and standard 1 gives 480. Variants 20, 22, 46 and 48
// expect field 4, while 19 and 49, just outside them, expect 3; only 20 and 48 take their block
// from "ddr1".
TEST_F(NosignalTest, InputPictureTakesHeightFieldAndZoneFromStandardAndVariant) {
  const struct {
    uint32_t viType, voStandard, height;
    HI_S32 field;
    HI_U32 pool;  // 0 the default zone, 1 "ddr1"
  } cases[] = {
      {20, 2, 576, 4, 1}, {20, 1, 480, 4, 1}, {22, 2, 576, 4, 0}, {46, 1, 480, 4, 0},
      {48, 2, 576, 4, 1}, {19, 2, 576, 3, 0}, {49, 1, 480, 3, 0},
  };
  // Clearing g_NosignalImg between cases does not return its block, so the pools must cover the
  // whole table: four blocks from the default zone and three from "ddr1".
  StartPools(8, 8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.viType * 10 + c.voStandard);
    dip_->viType = c.viType;
    dip_->voStandard = c.voStandard;
    std::memcpy(dip_->chanParam, Bitmap().data(), kNoSignalBitmapLen);
    g_NosignalImg = {};
    plat::MpiClearCallLog();
    EXPECT_EQ(InitNosignalImg(), 0);
    const VIDEO_FRAME_S& f = g_NosignalImg.frame.stVFrame;
    EXPECT_EQ(f.u32Width, 704u);
    EXPECT_EQ(f.u32Height, c.height);
    EXPECT_EQ(f.enField, c.field);
    EXPECT_EQ(f.enPixelFormat, PIXEL_FORMAT_YUV_SEMIPLANAR_420);
    EXPECT_EQ(g_NosignalImg.frame.u32PoolId, c.pool);
    // For 576 rows the luma plane is 405,504 bytes, so the second address lies that far in and the
    // third another 101,376 further, at 506,880.
    const HI_U32 lumaLen = 704 * c.height;
    EXPECT_EQ(f.u32PhyAddr[0], HI_MPI_VB_Handle2PhysAddr(g_NosignalImg.blk));
    EXPECT_EQ(f.u32PhyAddr[1], f.u32PhyAddr[0] + lumaLen);
    EXPECT_EQ(f.u32PhyAddr[2], f.u32PhyAddr[0] + lumaLen + lumaLen / 4);
    EXPECT_EQ(static_cast<uint8_t*>(f.pVirAddr[1]) - static_cast<uint8_t*>(f.pVirAddr[0]), lumaLen);
    for (HI_U32 s : f.u32Stride) EXPECT_EQ(s, 704u);
    const std::string want = "size=" + std::to_string(lumaLen * 3 / 2) + ",zone=" + (c.pool ? "ddr1" : "");
    EXPECT_NE(Calls().find(want), std::string::npos) << Calls();
    EXPECT_NE(Calls().find("HI_MPI_VI_SetUserPic"), std::string::npos);
    // The bitmap's first luma byte lands at the centred place.
    const auto* y = static_cast<const uint8_t*>(f.pVirAddr[0]);
    // Looks at column 9 of the bitmap's first row, whose value is 9; column 0 holds 0 and would
    // say less.
    EXPECT_EQ(y[(c.height - 80) / 2 * 704 + 176 + 9], 9);
    const VI_USERPIC_ATTR_S pic = NosignalUserPic();
    EXPECT_EQ(pic.bPub, HI_TRUE);
    EXPECT_EQ(pic.stUsrPicFrm.stVFrame.pVirAddr[0], f.pVirAddr[0]);
  }
}

TEST_F(NosignalTest, WithoutABlockThePictureStaysEmptyAndTheFailureIsPrinted) {
  StartPools(1, 0);
  dip_->viType = 20;  // wants "ddr1", which has no pool
  dip_->voStandard = 2;
  testing::internal::CaptureStdout();
  // A missing block is not a start failure: the call still returns 0, and the empty picture still
  // reaches HI_MPI_VI_SetUserPic, whose refusal is the second printed line.
  EXPECT_EQ(InitNosignalImg(), 0);
  EXPECT_EQ(InitDecNosignalImg(), 0);  // one block for two pictures
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("InitNosignalImg HI_MPI_VB_GetBlock err! size:608256\n"), std::string::npos) << out;
  EXPECT_NE(out.find(", HI_MPI_VI_SetUserPic failed! s32Ret = 0xa0108003\n"), std::string::npos) << out;
  const NoSignalPicture zero{};
  EXPECT_EQ(std::memcmp(&g_NosignalImg, &zero, sizeof zero), 0);
  // The first decode picture takes the only block, and the second stays all zero.
  EXPECT_NE(g_DecNosignalImg[0].frame.stVFrame.pVirAddr[0], nullptr);
  EXPECT_EQ(std::memcmp(&g_DecNosignalImg[1], &zero, sizeof zero), 0);
  // The empty pictures are refused where they would be shown or pushed.
  EXPECT_NE(HI_MPI_VPSS_SendFrame(3, &g_DecNosignalImg[1].frame, -1), HI_SUCCESS);
}

// Variant 20 gives the input picture field 4 and a "ddr1" block, but the decode pictures expect
// field 3 and pool 0. voStandard stays 0 here and the height is still 576.
TEST_F(NosignalTest, DecodePicturesComeFromTheirBitmapsInTheDefaultZone) {
  StartPools(2, 2);
  dip_->viType = 20;
  dip_->decNosignalImg1[0] = 11;
  dip_->decNosignalImg2[0] = 22;
  EXPECT_EQ(InitDecNosignalImg(), 0);
  for (int i = 0; i < 2; ++i) {
    const VIDEO_FRAME_S& f = g_DecNosignalImg[i].frame.stVFrame;
    EXPECT_EQ(f.u32Height, 576u);
    EXPECT_EQ(f.enField, 3);
    EXPECT_EQ(g_DecNosignalImg[i].frame.u32PoolId, 0u);
    EXPECT_EQ(static_cast<const uint8_t*>(f.pVirAddr[0])[248 * 704 + 176], i ? 22 : 11);
  }
}

// Decode channel 5 on displays 0 and 2; display k's VO device is 10 + k.
class DecPictureTest : public NosignalTest {
 protected:
  void SetUp() override {
    NosignalTest::SetUp();
    // Two blocks, one for each decode picture.
    StartPools(2, 0);
    dip_->decNosignalImg1[0] = 99;
    ASSERT_EQ(InitDecNosignalImg(), 0);
    // Device numbers differ from display numbers, so code that mixes up the two finds no binding.
    for (uint32_t k = 0; k < 3; ++k) g_DispChanParam[k].voDev = 10 + k;
    g_linkChan = 5;
    // Mask 0b101 selects displays 0 and 2. Entry 1 is filled in although its bit is clear, and
    // group 41 is never created.
    g_link = {0b101, {3, 4, 6}, {40, 41, 42}};
    VPSS_GRP_ATTR_S a{704, 576, PIXEL_FORMAT_YUV_SEMIPLANAR_420, HI_FALSE, HI_FALSE, HI_TRUE, HI_TRUE, HI_TRUE, 0};
    // Group 43 belongs to no display in g_link; it serves as a foreign feeder for display 0's
    // window.
    for (HI_S32 g : {40, 42, 43}) {
      ASSERT_EQ(HI_MPI_VPSS_CreateGrp(g, &a), HI_SUCCESS);
      ASSERT_EQ(HI_MPI_VPSS_EnableChn(g, 1), HI_SUCCESS);
      ASSERT_EQ(HI_MPI_VPSS_StartGrp(g), HI_SUCCESS);
    }
  }
  static void Bind(MPP_CHN_S src, MPP_CHN_S dst) { ASSERT_EQ(HI_MPI_SYS_Bind(&src, &dst), HI_SUCCESS); }
  // The luma byte at the bitmap's first place of what port 1 of `grp` shows; -1: nothing.
  static int Shown(HI_S32 grp) {
    VIDEO_FRAME_INFO_S f{};
    // A timeout of 0 means no waiting, so a port without a picture gives -1 at once.
    if (HI_MPI_VPSS_GetChnFrame(grp, 1, &f, 0) != HI_SUCCESS) return -1;
    const int v = static_cast<const uint8_t*>(f.stVFrame.pVirAddr[0])[248 * f.stVFrame.u32Stride[0] + 176];
    // The byte is read before the frame goes back, because the group may reuse the buffer after
    // the release.
    HI_MPI_VPSS_ReleaseChnFrame(grp, 1, &f);
    return v;
  }
};

TEST_F(DecPictureTest, PictureGoesIntoEachFeedingGroupAroundTheDecoderBinding) {
  Bind({HI_ID_VPSS, 40, 1}, {HI_ID_VOU, 10, 3});
  Bind({HI_ID_VPSS, 42, 1}, {HI_ID_VOU, 12, 6});
  Bind({HI_ID_VDEC, 0, 5}, {HI_ID_VPSS, 40, 0});
  // Drops the calls made by the bindings above, so the searches below find only what
  // ShowDecNosignalImg did.
  plat::MpiClearCallLog();
  EXPECT_EQ(ShowDecNosignalImg(5, &g_DecNosignalImg[0]), 0);
  // Group 42 has no decoder, so its port still holds the picture; rebinding the
  // group 40 is read from its decoder once that is bound again.
  EXPECT_EQ(Shown(42), 99);
  const std::string calls = Calls();
  const size_t un = calls.find("HI_MPI_SYS_UnBind"), send = calls.find("HI_MPI_VPSS_SendFrame(grp=40"),
               re = calls.find("HI_MPI_SYS_Bind");
  ASSERT_NE(un, std::string::npos) << calls;
  // The decoder has to be unbound before the picture is sent and bound again afterwards. The two
  // searches cannot be confused, since "SYS_Bind" does not occur inside "SYS_UnBind".
  EXPECT_LT(un, send);
  EXPECT_LT(send, re);
  MPP_CHN_S grp{HI_ID_VPSS, 40, 0}, src{};
  ASSERT_EQ(HI_MPI_SYS_GetBindbyDest(&grp, &src), HI_SUCCESS);
  EXPECT_EQ(src.enModId, HI_ID_VDEC);
  EXPECT_EQ(src.s32ChnId, 5);
}

// A picture is pushed only if the linked group really feeds the display's window. A foreign
// feeder, an unbound window and a display number above 2 each give a nonzero result and leave the
// ports empty.
TEST_F(DecPictureTest, NothingGoesWhereTheWindowIsFedOtherwiseOrNotShown) {
  Bind({HI_ID_VPSS, 43, 1}, {HI_ID_VOU, 10, 3});  // display 0's window fed by another group
  EXPECT_NE(setIpcimg(5, &g_DecNosignalImg[0], 40, 0), 0);
  EXPECT_EQ(Shown(40), -1);
  EXPECT_EQ(Shown(43), -1);
  EXPECT_NE(setIpcimg(5, &g_DecNosignalImg[0], 42, 2), 0);  // display 2's window unbound
  EXPECT_EQ(Shown(42), -1);
  EXPECT_NE(setIpcimg(5, &g_DecNosignalImg[0], 40, 3), 0);  // no display 3
  // With no display in the mask there is nothing to push, which counts as success even though
  // group 40 is now bound to a window.
  g_link.dispMask = 0;
  Bind({HI_ID_VPSS, 40, 1}, {HI_ID_VOU, 11, 4});
  EXPECT_EQ(ShowDecNosignalImg(5, &g_DecNosignalImg[0]), 0);
  EXPECT_EQ(Shown(40), -1);
}

TEST_F(DecPictureTest, RefusedSendIsPrintedAndTheDecoderBoundAgain) {
  Bind({HI_ID_VPSS, 40, 1}, {HI_ID_VOU, 10, 3});
  Bind({HI_ID_VDEC, 0, 5}, {HI_ID_VPSS, 40, 0});
  // The injected code has its top bit set, so it comes back as a negative int32_t, hence the cast
  // in the comparison.
  plat::MpiInjectFailure("HI_MPI_VPSS_SendFrame", 0xA0078012);
  testing::internal::CaptureStdout();
  EXPECT_EQ(setIpcimg(5, &g_DecNosignalImg[0], 40, 0), static_cast<int32_t>(0xA0078012));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[setIpcimg] HI_MPI_VPSS_SendFrame failed with 0xa0078012!\n");
  // The group must have its source again after the failed send, or the channel would stay cut off
  // from its decoder.
  MPP_CHN_S grp{HI_ID_VPSS, 40, 0}, src{};
  EXPECT_EQ(HI_MPI_SYS_GetBindbyDest(&grp, &src), HI_SUCCESS);
}

}  // namespace
