// VO channels of the preview windows. The callers hold the display's DispMutex.
#include "vout/vo_chn.h"

#include <cstdio>

#include "core/host_cmd.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_vo_dev.h"
#include "vout/disp_chan.h"
#include "vout/disp_region.h"

namespace {

// The display of `voDev` and a channel inside the records, or false with a line.
bool ChnTarget(uint32_t voDev, uint32_t voChn, const char* who, uint32_t* pDisp) {
  // The channel number indexes bChnEnable, srcType and DispRegion in the callers, so it is checked
  // before anything else. When the result is false *pDisp must not be used.
  if (voChn >= kDispVoChnCnt) {
    printf("%s: voChn %u out of range\n", who, voChn);
    return false;
  }
  return FindDispOfVoDev(voDev, who, pDisp);
}

}  // namespace

// Opens a window with the attributes kept in DispRegion. The enable flag is set after both
// platform calls have succeeded, so a failed start can simply be repeated. A channel already
// marked enabled returns 0 without a platform call, so a changed region does not reach it until it
// has been stopped.
int32_t startVoChn(uint32_t voDev, uint32_t voChn) {
  uint32_t d = 0;
  if (!ChnTarget(voDev, voChn, "startVoChn", &d)) return HOST_CMD_BAD_PARAM;
  DispChanParam& rec = g_DispChanParam[d];
  if (rec.bChnEnable[voChn]) return 0;
  const HI_S32 dev = static_cast<HI_S32>(voDev), chn = static_cast<HI_S32>(voChn);
  if (HI_S32 r = HI_MPI_VO_SetChnAttr(dev, chn, &DispRegion[d][voChn].stChnAttr)) {
    printf("In %s  line:%d set voDev %d channel %d attr failed with %#x\n", "startVoChn", __LINE__, dev, chn, r);
    return HOST_CMD_BAD_PARAM;
  }
  if (HI_S32 r = HI_MPI_VO_EnableChn(dev, chn)) {
    printf("In %s line:%d enable voDev %d voChn %dattr failed with %#x!\n", "startVoChn", __LINE__, dev, chn, r);
    return HOST_CMD_BAD_PARAM;
  }
  rec.bChnEnable[voChn] = 1;
  return 0;
}

// Differs from startVoChn in giving the place by a call of its own: a window at 1440,810 is set up
// with its rectangle at 0,0 and then moved to 1440,810 before it is enabled.
int32_t startPipChn(uint32_t voDev, uint32_t voChn) {
  uint32_t d = 0;
  if (!ChnTarget(voDev, voChn, "startPipChn", &d)) return HOST_CMD_BAD_PARAM;
  DispChanParam& rec = g_DispChanParam[d];
  if (rec.bChnEnable[voChn]) return 0;
  const HI_S32 dev = static_cast<HI_S32>(voDev), chn = static_cast<HI_S32>(voChn);
  VO_CHN_ATTR_S& a = DispRegion[d][voChn].stChnAttr;
  // This writes into the DispRegion entry itself, and unlike the coordinates the priority is not
  // put back at the end.
  a.u32Priority = 1;
  const POINT_S pos{a.stRect.s32X, a.stRect.s32Y};
  a.stRect.s32X = 0;
  a.stRect.s32Y = 0;
  HI_S32 r = HI_MPI_VO_SetChnAttr(dev, chn, &a);
  // Each step runs only if the one before succeeded, and r keeps the first error. No branch
  // returns early, because the coordinates must be restored first.
  if (r != HI_SUCCESS) {
    printf("In %s line:%d set channel %d attr failed with %#x\n", "startPipChn", __LINE__, chn, r);
  } else if ((r = HI_MPI_VO_SetChnDispPos(dev, chn, &pos)) != HI_SUCCESS) {
    printf("In %s line:%d set channel %d attr failed with %#x\n", "startPipChn", __LINE__, chn, r);
  } else if ((r = HI_MPI_VO_EnableChn(dev, chn)) != HI_SUCCESS) {
    printf("In %s line:%d enable channel %d attr failed with %#x!\n", "startPipChn", __LINE__, chn, r);
  }
  // The entry keeps the window's place whatever happened.
  a.stRect.s32X = pos.s32X;
  a.stRect.s32Y = pos.s32Y;
  if (r != HI_SUCCESS) return HOST_CMD_BAD_PARAM;
  rec.bChnEnable[voChn] = 1;
  return 0;
}

// Takes the source away first and then disables the channel, each step guarded by its own record.
// If the disable fails, srcType is already cleared, so a repeated call goes straight to the
// disable.
int32_t stopVoChn(uint32_t voDev, uint32_t voChn) {
  uint32_t d = 0;
  if (!ChnTarget(voDev, voChn, "stopVoChn", &d)) return -1;
  DispChanParam& rec = g_DispChanParam[d];
  const HI_S32 dev = static_cast<HI_S32>(voDev), chn = static_cast<HI_S32>(voChn);
  if (rec.srcType[voChn] != kDispSrcNone) {
    const MPP_CHN_S dest{static_cast<HI_S32>(kVoModId), dev, chn};
    MPP_CHN_S src{};
    // The record holds only the kind of source, so the bound channel is asked from the platform;
    // the unbind needs both ends.
    HI_S32 r = HI_MPI_SYS_GetBindbyDest(&dest, &src);
    if (r == HI_SUCCESS) r = HI_MPI_SYS_UnBind(&src, &dest);
    if (r != HI_SUCCESS) {
      printf("%s(%d):failed with %#x!\n", "stopVoChn", __LINE__, r);
      return -1;
    }
    rec.srcType[voChn] = kDispSrcNone;
  }
  if (rec.bChnEnable[voChn] == 1) {
    if (HI_S32 r = HI_MPI_VO_DisableChn(dev, chn)) {
      printf("HI_MPI_VO_DisableChn,vo(%d,%d) ret=%x!\n", dev, chn, r);
      return -1;
    }
    rec.bChnEnable[voChn] = 0;
  }
  return 0;
}
