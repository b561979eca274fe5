#include "venc/zero_src.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/dsp_init_para.h"
#include "core/osal/osal.h"
#include "platform/clock.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_vo.h"
#include "platform/mpi_vpss.h"
#include "venc/enc_ctrl.h"
#include "venc/stream_fetch.h"
#include "venc/zero_enc.h"
#include "vin/disp_chan_empty.h"
#include "vin/vi_preview.h"
#include "vin/vpss_cvbs_win.h"
#include "vout/osd/osd_color.h"
#include "vout/vout_start.h"

namespace {

constexpr uint32_t kNoSignalW = 704;
constexpr uint32_t kNoSignalMaxH = 576;
constexpr uint32_t kNoSignalBytes = kNoSignalW * kNoSignalMaxH * 3 / 2;  // 608,256
constexpr uint32_t kScreenChecks = 20;  // display 2 must show something this often in a row
constexpr uint64_t kShortSleepUs = 5000;
constexpr uint64_t kScreenSleepUs = 20000;

bool IsPal() { return g_pDspInitPara->voStandard == 2; }
HI_S32 ZeroGrp() { return static_cast<HI_S32>(encCtrl[kZeroChanRecord].zeroVpssGrp); }

// The automatic OSD colours of the zero channel, from the luma plane of `f`.
void ZeroOsdColors(const VIDEO_FRAME_S& f) {
  const HI_U32 bytes = f.u32Stride[0] * f.u32Height;
  auto* luma = static_cast<const uint8_t*>(HI_MPI_SYS_Mmap(f.u32PhyAddr[0], bytes));
  if (!luma) return;
  for (uint32_t line = 0; line < OsdLineCount(); ++line)
    GetOsdColor(kZeroChanRecord, line, luma, f.u32Width, f.u32Height, f.u32Stride[0]);
  HI_MPI_SYS_Munmap(const_cast<uint8_t*>(luma), bytes);
}

// Display 2 shows something: its next screen frame into the group.
uint64_t FeedScreen(ZeroFeedState* st) {
  VIDEO_FRAME_INFO_S f{};
  if (HI_S32 r = HI_MPI_VO_GetScreenFrame(st->voDev, &f); r != HI_SUCCESS) {
    printf("tskSendVoFrmToEnc--get screen frame  %#x!\n", r);
    return kShortSleepUs;
  }
  const uint64_t own = f.stVFrame.u64pts;
  if (own != st->lastScreenPts) {
    HI_U64 now = 0;
    if (HI_MPI_SYS_GetCurPts(&now) == HI_SUCCESS) f.stVFrame.u64pts = now;
    st->base = f.stVFrame.u64pts;
    st->frameNo = 1;
    st->seq += 2;
    f.stVFrame.u32TimeRef = st->seq;
    if (HI_S32 r = HI_MPI_VPSS_UserSendFrame(ZeroGrp(), &f); r != HI_SUCCESS)
      printf("tskSendVoFrmToEnc--send frame--%#x! bNewCvbsFrm=%d, chan %d, vpssGrp %d\n", r, 1, kZeroChanRecord,
             ZeroGrp());
    if (st->lastScreenPts == UINT64_MAX || own / 1000000 != st->lastScreenPts / 1000000) ZeroOsdColors(f.stVFrame);
    st->lastScreenPts = own;
  }
  if (HI_MPI_VO_ReleaseScreenFrame(st->voDev, &f) != HI_SUCCESS) printf("tskSendVoFrmToEnc--release frame failed\n");
  return kScreenSleepUs;
}

// The black picture when it is due; 0 to come back at once after a send.
uint64_t FeedNoSignal(ZeroFeedState* st) {
  HI_U64 now = 0;
  if (HI_S32 r = HI_MPI_SYS_GetCurPts(&now); r != HI_SUCCESS) {
    printf("func %s line %d HI_MPI_SYS_GetCurPts failed 0x%x\n", "tskSendVoFrmToEnc", __LINE__, r);
    return 0;
  }
  if (st->base > now) st->base = now;
  const uint64_t due = st->base + st->frameNo * (IsPal() ? 40000 : 33000);
  if (now < due) return kShortSleepUs;
  // Stamped with the time it was due, a few milliseconds before now at most, so
  // that the stream's time stamps step by the frame interval.
  VIDEO_FRAME_INFO_S f = st->noSignal;
  f.stVFrame.u32Height = IsPal() ? 576 : 480;
  f.stVFrame.u64pts = due;
  f.stVFrame.u32TimeRef = ++st->seq;
  if (HI_S32 r = HI_MPI_VPSS_UserSendFrame(ZeroGrp(), &f); r != HI_SUCCESS)
    printf("tskSendVoFrmToEnc--send frame--%#x! bNewCvbsFrm=%d, chan %d, vpssGrp %d\n", r, 0, kZeroChanRecord,
           ZeroGrp());
  ++st->frameNo;
  if (st->osdOnBlack) {
    ZeroOsdColors(f.stVFrame);
    st->osdOnBlack = false;
  }
  return 0;
}

}  // namespace

bool ZeroFeedPrepare(ZeroFeedState* st) {
  HI_U32 phys = 0;
  void* virt = nullptr;
  if (HI_S32 r = HI_MPI_SYS_MmzAlloc(&phys, &virt, "zeroNoSignal", nullptr, kNoSignalBytes); r != HI_SUCCESS) {
    printf("tskSendVoFrmToEnc--alloc no-signal picture failed %#x\n", r);
    return false;
  }
  auto* p = static_cast<uint8_t*>(virt);
  std::memset(p, 16, kNoSignalW * kNoSignalMaxH);
  std::memset(p + kNoSignalW * kNoSignalMaxH, 128, kNoSignalBytes - kNoSignalW * kNoSignalMaxH);
  VIDEO_FRAME_S& v = st->noSignal.stVFrame;
  v = {};
  v.u32Width = kNoSignalW;
  v.u32Height = kNoSignalMaxH;
  v.enField = 2;  // a frame, not a field
  v.enPixelFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_420;
  v.u32PhyAddr[0] = phys;
  v.u32PhyAddr[1] = phys + kNoSignalW * kNoSignalMaxH;
  v.pVirAddr[0] = p;
  v.pVirAddr[1] = p + kNoSignalW * kNoSignalMaxH;
  v.u32Stride[0] = v.u32Stride[1] = kNoSignalW;
  st->voDev = static_cast<HI_S32>(PreviewScreenOf(kCvbsDisp).voDev);
  return true;
}

uint64_t ZeroFeedPass(ZeroFeedState* st) {
  if (!encCtrl[kZeroChanRecord].bRecvPic && !encCtrl[kZeroSubRecord].bRecvPic) return kShortSleepUs;
  // Held while display 2 is checked and a frame is fed: its standard change takes it
  // before it restarts the output and the zero channel's group and encoder.
  std::lock_guard<OsalMutex> g(VoFrameMutex);
  if (!IsDispChanEmpty(kCvbsDisp)) {
    if (st->screenMode) return FeedScreen(st);
    if (++st->debounce >= kScreenChecks) {
      HI_MPI_VPSS_ResetGrp(ZeroGrp());
      SetZeroVpssCrop(true);
      st->screenMode = true;
      st->lastScreenPts = UINT64_MAX;
      return FeedScreen(st);
    }
    return FeedNoSignal(st);
  }
  if (st->screenMode) {
    // The no-signal picture is exactly 704 wide: no crop.
    HI_MPI_VPSS_ResetGrp(ZeroGrp());
    SetZeroVpssCrop(false);
    st->screenMode = false;
    st->osdOnBlack = true;
  }
  st->debounce = 0;
  return FeedNoSignal(st);
}

void* tskSendVoFrmToEnc(void*) {
  while (!g_pDspInitPara || !__atomic_load_n(&g_pDspInitPara->readyFlag, __ATOMIC_ACQUIRE)) plat::SleepUs(50000);
  ZeroFeedState st;
  if (!ZeroFeedPrepare(&st)) return nullptr;
  SetThreadName("SendVoFrmToEnc", 0);
  for (;;) {
    if (const uint64_t us = ZeroFeedPass(&st)) plat::SleepUs(us);
  }
  return nullptr;
}
