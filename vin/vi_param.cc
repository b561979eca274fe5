/*
 * Defines the shared video-input records and their locks, with the two channel tests that handlers
 * such as the picture-settings command use before they index viParam.
 */
#include "vin/vi_param.h"

#include "core/dsp_init_para.h"

ViParam viParam[kViParamCnt];
ViDevInfo viDev_Info[kViDevCnt];

OsalMutex ViReconfigLock;
OsalMutex ViPreviewLock;
OsalMutex ViStdLock;
OsalMutex viAttrLock[kViParamCnt];
OsalMutex viMixLock[kViParamCnt];
OsalMutex viDoubleVpssLock[kViParamCnt];
OsalMutex viFrameLock[kViParamCnt];
OsalMutex viDispLock[kViParamCnt];
OsalMutex viCoaxLock[kViParamCnt];

ViChnAttr g_ViChnAttrMain[kViParamCnt + 1];
ViChnAttr g_ViChnAttrMinor[kViParamCnt + 1];

bool IsViChanInRange(uint32_t chan) { return chan < kViParamCnt && chan < g_pDspInitPara->encChanCnt; }

bool IsViChanServed(uint32_t chan) {
  // The range test must stay first, since it keeps viParam from being indexed past its end.
  return IsViChanInRange(chan) && viParam[chan].ownerChip == g_pDspInitPara->dspIdx && viParam[chan].bClosed != 1;
}
