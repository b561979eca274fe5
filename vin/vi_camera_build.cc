// Host command 247: the build of the camera on a channel's HD port.
#include <cstdio>

#include "core/dsp_init_para.h"
#include "core/host_cmd.h"
#include "platform/dev.h"
#include "vin/ad_norm_maps.h"
#include "vin/ad_requests.h"
#include "vin/vi_chip_dev.h"
#include "vin/vin_cmds.h"
#include "vin/video_std.h"

namespace {

// The norm code of a standard: the TP2823 map, a later match winning, or the first
// TP2802 match.
uint32_t NormOfVs(uint32_t vs, bool tp2823) {
  uint32_t norm = kNoNorm;
  if (tp2823) {
    // The loop runs to the end and tests codeB after codeA, so codeB also wins within a row that
    // names the standard twice.
    for (const NormRow& r : Tp2823NormMap) {
      if (r.vsA == vs) norm = r.codeA;
      if (r.vsB == vs) norm = r.codeB;
    }
    return norm;
  }
  for (const NormCode& n : Tp2802NormMap)
    if (n.vs == vs) return n.code;
  return norm;
}

}  // namespace

int32_t HostSetCameraBuild(uint32_t chan, uint32_t* pParam, uint8_t* pBody) {
  const DspInitPara* d = g_pDspInitPara;
  if (!IsViChanInRange(chan)) {
    printf("HostSetCameraBuild chan %u out of range\n", chan);
    return HOST_CMD_BAD_PARAM;
  }
  // This board type is answered before the pointers are checked and before bCoaxAble is set, so
  // the command changes nothing there.
  if (d->boardType == 30) return HOST_CMD_OK;
  if (!pParam || !pBody) return HOST_CMD_BAD_PARAM;
  ViParam& p = viParam[chan];
  // Set ahead of the ownership test, so a chip that does not own the channel records the flag too;
  // only the owner goes on to the driver.
  StoreShared(p.bCoaxAble, 1);
  uint8_t zevVs = pBody[0], night = pBody[1];
  if (d->reserved[reserved_word::kDebugPrints] == 1)
    printf("HostSetCameraBuild chan = %d,chip = %d,chn = %d,build = %d,rev[0] = %d,zevVs = %d,bNightMode = %d\n",
           chan, p.hdAdChip, p.hdAdChn, *pParam, pBody[2], zevVs, night);
  if (p.ownerChip != d->dspIdx) return HOST_CMD_OK;
  bool tp2823 = IsTviViType(d->viType) || (d->boardType == 30 && d->boardTypeEx == 0);
  uint32_t norm = NormOfVs(zevVs, tp2823);
  const uint32_t hd = LoadShared(p.bHdMode), lost = LoadShared(p.bLossSig);
  // A channel in SD mode, without signal or with a standard the map lacks is left alone and still
  // answered with OK, so the host sees no error for it.
  if (norm == kNoNorm || !hd || lost == 1) {
    printf("chan = %d,bHdMode = %d,bLossSig = %d,norm = 0x%x,so do not need SetCameraBuild\n", chan, hd, lost,
           norm);
    return HOST_CMD_OK;
  }
  AdCameraBuild r{static_cast<uint8_t>(p.hdAdChip), static_cast<uint8_t>(p.hdAdChn), static_cast<uint8_t>(*pParam),
                  static_cast<uint8_t>(norm), night};
  // With no open HD device the result is -1, printed and returned just like a refused request.
  int ret = g_AdChip.hdFd > 0 ? DevIoctl(g_AdChip.hdFd, AD_SET_CAMERA_BUILD, &r) : -1;
  if (ret != 0) printf("Func: %s, failed\n", "HostSetCameraBuild");
  return ret;
}
