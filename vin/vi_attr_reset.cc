/*
 * Remembers each channel's VPSS group so that a reset can pass it on with the main encoder's
 * current settings.
 */
#include "vin/vi_attr_reset.h"

#include "venc/enc_ctrl.h"
#include "vin/vi_chan_ctl.h"
#include "vin/vi_param.h"

namespace {
uint32_t g_ViEncVpssGrp[kViParamCnt];
}  // namespace

void SetViEncVpssGrp(uint32_t chan, uint32_t grp) {
  if (chan < kViParamCnt) g_ViEncVpssGrp[chan] = grp;
}

// 0 is also the answer for a channel whose group was not stored yet.
uint32_t GetViEncVpssGrp(uint32_t chan) { return chan < kViParamCnt ? g_ViEncVpssGrp[chan] : 0; }

void ResetViChnAttr(uint32_t chan) {
  if (!IsViChanInRange(chan)) return;
  const EncParam& main = g_EncParam[chan];
  ResetViChnAttrFor(chan, main.resolution, main.frameRate, g_ViEncVpssGrp[chan]);
}
