// No-signal pictures: building them at start, installing the input picture and
// pushing a decode channel's picture into its display path.
#include "analysis/nosignal_img.h"

#include <cstdio>
#include <cstring>

#include "analysis/analysis_cmds.h"
#include "analysis/analysis_start.h"
#include "core/host_cmd.h"
#include "core/wire/dsp_init_para.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_vpss.h"
#include "vout/disp_chan.h"

// Stays zeroed until InitNosignalImg has built the picture.
NoSignalPicture g_NosignalImg{};
NoSignalPicture g_DecNosignalImg[2]{};

// Lays the bitmap on a black picture, centred vertically. The caller provides kNosignalWidth *
// height bytes of luma and half that of chroma; height must be at least kNosignalBmpRows, or the
// unsigned subtraction for the first row wraps.
void ExpandNosignalBitmap(const uint8_t* bmp, uint32_t height, uint8_t* luma, uint8_t* chroma) {
  // Luma 16 with chroma 128 is black in limited-range video.
  std::memset(luma, 16, kNosignalWidth * height);
  std::memset(chroma, 128, kNosignalWidth * height / 2);
  const uint32_t first = (height - kNosignalBmpRows) / 2;
  const uint8_t* bmpChroma = bmp + kNoSignalLumaLen;
  for (uint32_t r = 0; r < kNosignalBmpRows; ++r) {
    std::memcpy(luma + (first + r) * kNosignalWidth + kNosignalBmpCol, bmp + r * kNosignalBmpWidth,
                kNosignalBmpWidth);
    // The bitmap's chroma pairs are in the opposite order; both luma rows of a
    // chroma row write it, with the same data.
    const uint8_t* src = bmpChroma + (r / 2) * kNosignalBmpWidth;
    uint8_t* dst = chroma + ((first + r) / 2) * kNosignalWidth + kNosignalBmpCol;
    // Each group of four bytes b0 b1 b2 b3 is stored as b1 b0 b3 b2. The bound stops before an
    // incomplete group, whose columns would keep the neutral 128.
    for (uint32_t i = 0; i + 3 < kNosignalBmpWidth; i += 4) {
      dst[i] = src[i + 1];
      dst[i + 1] = src[i];
      dst[i + 2] = src[i + 3];
      dst[i + 3] = src[i + 2];
    }
  }
}

// Returns 0 with the block held by *pic, or -1 with *pic zeroed. The mapping stays open because
// the frame keeps its virtual addresses.
int32_t BuildNosignalPicture(const uint8_t* bmp, uint32_t height, HI_S32 field, const char* zone,
                             NoSignalPicture* pic) {
  *pic = NoSignalPicture{};
  const uint32_t lumaLen = kNosignalWidth * height;
  // 4:2:0 needs half as many chroma bytes as luma bytes.
  const uint32_t size = lumaLen * 3 / 2;
  const VB_BLK blk = HI_MPI_VB_GetBlock(VB_INVALID_POOLID, size, zone);
  // A failed block request gives address 0, and that gives a null mapping, so the single test
  // below catches a failure of any of the three calls.
  const HI_U32 phys = blk == VB_INVALID_HANDLE ? 0 : HI_MPI_VB_Handle2PhysAddr(blk);
  uint8_t* virt = phys ? static_cast<uint8_t*>(HI_MPI_SYS_Mmap(phys, size)) : nullptr;
  if (!virt) {
    printf("InitNosignalImg HI_MPI_VB_GetBlock err! size:%d\n", static_cast<int>(size));
    if (blk != VB_INVALID_HANDLE) HI_MPI_VB_ReleaseBlock(blk);
    return -1;
  }
  ExpandNosignalBitmap(bmp, height, virt, virt + lumaLen);
  VIDEO_FRAME_S& f = pic->frame.stVFrame;
  f.u32Width = kNosignalWidth;
  f.u32Height = height;
  f.enField = field;
  f.enPixelFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_420;
  // The interleaved chroma plane starts right behind the luma; the third offset lies a quarter of
  // the luma size into it.
  const HI_U32 off[3] = {0, lumaLen, lumaLen + lumaLen / 4};
  for (uint32_t i = 0; i < 3; ++i) {
    f.u32PhyAddr[i] = phys + off[i];
    f.pVirAddr[i] = virt + off[i];
    f.u32Stride[i] = kNosignalWidth;
  }
  pic->frame.u32PoolId = HI_MPI_VB_Handle2PoolId(blk);
  pic->blk = blk;
  return 0;
}

namespace {

bool InVariants20To48(uint32_t viType) { return viType >= 20 && viType <= 48; }

}  // namespace

// Copies the frame out of the global picture, so the picture has to be built before this is
// called.
VI_USERPIC_ATTR_S NosignalUserPic() {
  VI_USERPIC_ATTR_S pic{};
  pic.bPub = HI_TRUE;
  pic.stUsrPicFrm = g_NosignalImg.frame;
  return pic;
}

int32_t InitNosignalImg() {
  const DspInitPara* d = g_pDspInitPara;
  const uint32_t vt = d->viType;
  // Variant 21 gets the "ddr1" zone and field value 4; variant 22 gets the same field value but a
  // null zone. Outside 20 to 48 the zone is null and the field value is 3.
  const bool ddr1 = InVariants20To48(vt) && vt != 22 && vt != 31 && vt != 46 && vt != 47;
  const uint32_t height = d->voStandard == 1 ? 480 : 576;
  BuildNosignalPicture(d->chanParam, height, InVariants20To48(vt) ? 4 : 3, ddr1 ? "ddr1" : nullptr, &g_NosignalImg);
  const VI_USERPIC_ATTR_S pic = NosignalUserPic();
  if (HI_S32 r = HI_MPI_VI_SetUserPic(&pic))
    printf("Func: %s, Line %d, HI_MPI_VI_SetUserPic failed! s32Ret = 0x%x\n", "InitNosignalImg", __LINE__,
           static_cast<unsigned>(r));
  return 0;
}

// Unlike the input picture, both decode pictures have a fixed height of 576 and do not depend on
// the output standard or input variant.
int32_t InitDecNosignalImg() {
  const DspInitPara* d = g_pDspInitPara;
  BuildNosignalPicture(d->decNosignalImg1, 576, 3, nullptr, &g_DecNosignalImg[0]);
  BuildNosignalPicture(d->decNosignalImg2, 576, 3, nullptr, &g_DecNosignalImg[1]);
  return 0;
}

// Sends the picture into a VPSS group, but only if that group currently feeds the channel's output
// on this display. Returns -1 when it does not, otherwise the result of the send.
int32_t setIpcimg(uint32_t chan, const NoSignalPicture* pic, uint32_t vpssGrp, uint32_t disp) {
  DecDispLink link{};
  // The range check on disp comes first because disp indexes the display arrays below.
  if (disp > 2 || !pic || !GetDecDispLink(chan, &link)) return -1;
  const MPP_CHN_S vo{HI_ID_VOU, static_cast<HI_S32>(g_DispChanParam[disp].voDev),
                     static_cast<HI_S32>(link.voChn[disp])};
  MPP_CHN_S src{};
  // The binding is read back from the output side; without this match the picture would go into a
  // group that this output does not show.
  if (HI_MPI_SYS_GetBindbyDest(&vo, &src) != HI_SUCCESS || src.enModId != HI_ID_VPSS ||
      src.s32DevId != static_cast<HI_S32>(vpssGrp))
    return -1;
  // A decoder bound into the group is unbound while the picture goes in.
  const MPP_CHN_S grp{HI_ID_VPSS, static_cast<HI_S32>(vpssGrp), 0};
  MPP_CHN_S feeder{};
  // The query also fills in feeder, which is kept so that the same source can be bound again
  // afterwards.
  const bool bound = HI_MPI_SYS_GetBindbyDest(&grp, &feeder) == HI_SUCCESS;
  if (bound) {
    if (HI_S32 r = HI_MPI_SYS_UnBind(&feeder, &grp))
      printf("[HostDecSetDspDisp] HI_MPI_SYS_Bind failed with %#x!\n", static_cast<unsigned>(r));
  }
  const HI_S32 ret = HI_MPI_VPSS_SendFrame(static_cast<HI_S32>(vpssGrp), &pic->frame, -1);
  if (ret) printf("[setIpcimg] HI_MPI_VPSS_SendFrame failed with %#x!\n", static_cast<unsigned>(ret));
  // Binding again does not depend on the send result, so a failed send does not leave the group
  // without its decoder. A bind error is only logged and does not change the return value.
  if (bound) {
    if (HI_S32 r = HI_MPI_SYS_Bind(&feeder, &grp))
      printf("[HostDecSetDspDisp] HI_MPI_SYS_Bind failed with %#x!\n", static_cast<unsigned>(r));
  }
  return ret;
}

// Tries each display whose bit is set in dispMask: a mask of 5 means displays 0 and 2. One failure
// does not stop the others, and the last failure code is returned. A channel with no display link
// gives -1.
int32_t ShowDecNosignalImg(uint32_t chan, const NoSignalPicture* pic) {
  DecDispLink link{};
  if (!GetDecDispLink(chan, &link)) return -1;
  int32_t ret = 0;
  for (uint32_t k = 0; k < 3; ++k)
    if (link.dispMask >> k & 1)
      if (int32_t r = setIpcimg(chan, pic, link.vpssGrp[k], k)) ret = r;
  return ret;
}

// This chip has nothing to do: the first chip of a cascade forwards the bitmap with
// the initialisation parameters.
int32_t HostSetNosignalImg(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }

// Until the decoding subsystem says where its channels are shown, none is.
__attribute__((weak)) bool GetDecDispLink(uint32_t, DecDispLink*) { return false; }
