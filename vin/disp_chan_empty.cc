/*
 * Scans the live channels' display flags and stops at the first one set; without init parameters a
 * display counts as empty.
 */
#include "vin/disp_chan_empty.h"

#include "core/dsp_init_para.h"
#include "vin/vi_param.h"

uint32_t IsDispChanEmpty(uint32_t dispChan) {
  if (dispChan >= kViDispCnt || !g_pDspInitPara) return 1;
  const uint32_t cnt = g_pDspInitPara->encChanCnt < kViParamCnt ? g_pDspInitPara->encChanCnt : kViParamCnt;
  for (uint32_t c = 0; c < cnt; ++c)
    if (viParam[c].bShowOnDisp[dispChan] == 1) return 0;
  return 1;
}
