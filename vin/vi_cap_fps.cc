/*
 * Sets the capture rate of a local channel's VI input and then refreshes the channel's main and
 * sub encoders. ConfigViCapFps reads the live attributes, lets CapRule alter the source and target
 * rates, and writes them back only when they differ, so that g_ViChnAttrMain and capFps follow
 * what the platform accepted. The encoders are visited even when the rate stayed the same or a VI
 * call failed.
 */
#include "vin/vi_cap_fps.h"

#include <cstdio>
#include <mutex>

#include "core/dsp_init_para.h"
#include "core/task_status.h"
#include "platform/mpi_vi.h"
#include "venc/enc_aes_cmd.h"
#include "venc/enc_ctrl.h"
#include "venc/enc_setup.h"
#include "vin/video_std.h"
#include "vin/vi_param.h"

namespace {

constexpr uint32_t kChanTaskBlock = 100;

// The word numbers mark how far a run came. If word 75 rises and 76 does not, the platform refused
// the new rates.
void Count(uint32_t chan, uint32_t word) { BumpShared(g_TaskStatus[kChanTaskBlock + chan].pos[word]); }

// The source and target capture rates of the rule; false keeps the ones read.
bool CapRule(const ViParam& p, HI_S32* src, HI_S32* dst) {
  if (p.bLargeWin[0] == 1 || p.bLargeWin[1] == 1) {
    *src = *dst = -1;
    return true;
  }
  const HI_S32 f = static_cast<HI_S32>(p.fps);
  if (p.sizeClass == kClass1080) {
    // Returning false leaves both rates as they were read. Otherwise a 1080 input at 30 gets
    // source 30 and target 25.
    if (f <= 25 || g_pDspInitPara->b1080pFullFps) return false;
    *src = f;
    *dst = 25;
    return true;
  }
  // Rates of 50 and 60 are halved to 25 and 30; other rates above 30 are brought down to 30.
  if (p.sizeClass == kClass720 && f > 30) {
    *src = f;
    *dst = (f == 50 || f == 60) ? f / 2 : 30;
    return true;
  }
  return false;
}

// Re-applies the attributes of a started encoder under its record's lock.
void ReapplyEncoder(uint32_t rec) {
  EncCtrl* e = EncRecord(rec);
  if (!e || !e->bValid || !e->bEncoderMade) return;
  std::lock_guard<OsalMutex> g(e->encLock);
  if (!e->bRecvPic) return;
  // A failed set-up ends here before the platform is touched, while a failed SetVui is only
  // printed and the attributes still go out.
  if (GetH264eCfg(rec, &e->stChnAttr) != 0) return;
  if (SetVui(rec) != 0) printf("SetVui chan=%d err\n", rec);
  if (HI_S32 r = HI_MPI_VENC_SetChnAttr(static_cast<VENC_CHN>(e->VeChn), &e->stChnAttr); r != HI_SUCCESS)
    printf("HI_MPI_VENC_SetChnAttr vechn %d err 0x%x\n", e->VeChn, r);
}

}  // namespace

void ConfigViCapFps(uint32_t chan) {
  if (!IsViChanServed(chan)) return;
  ViParam& p = viParam[chan];
  Count(chan, 72);
  {
    std::lock_guard<OsalMutex> g(viAttrLock[chan]);
    ViChnAttr a{};
    HI_S32 r = HI_MPI_VI_GetChnAttr(static_cast<HI_S32>(p.ViChn), &a);
    Count(chan, 73);
    if (r != HI_SUCCESS) {
      printf("%s(%d):failed with %#x!\n", "ConfigViCapFps", __LINE__, r);
    } else {
      HI_S32 src = a.s32SrcFrameRate, dst = a.s32FrameRate;
      // The result can be ignored: where no rule applies src and dst stay equal to the attributes,
      // and the comparison below skips the Set call.
      CapRule(p, &src, &dst);
      Count(chan, 74);
      if (src != a.s32SrcFrameRate || dst != a.s32FrameRate) {
        a.s32SrcFrameRate = src;
        a.s32FrameRate = dst;
        r = HI_MPI_VI_SetChnAttr(static_cast<HI_S32>(p.ViChn), &a);
        Count(chan, 75);
        if (r != HI_SUCCESS) {
          printf("%s(%d):failed with %#x!\n", "ConfigViCapFps", __LINE__, r);
        } else {
          g_ViChnAttrMain[chan].s32SrcFrameRate = src;
          g_ViChnAttrMain[chan].s32FrameRate = dst;
          // A target of -1 means no thinning, so the capture rate is the input's own rate.
          p.capFps = dst == -1 ? p.fps : static_cast<uint32_t>(dst);
          Count(chan, 76);
        }
      }
    }
  }
  Count(chan, 77);
  ReapplyEncoder(chan);
  Count(chan, 78);
  Count(chan, 79);
  ReapplyEncoder(chan + kSubRecordOffset);
  Count(chan, 80);
  Count(chan, 81);
}
