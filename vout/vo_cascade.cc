// The cascade output of a further chip: display 0's device carries the pictures of
// all 64 cascade positions to the chip before it.
#include <cstdio>

#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "core/mem_config.h"
#include "vout/disp_chan.h"
#include "vout/menu_layer.h"
#include "vout/vo_cfg.h"
#include "vout/vo_chn.h"
#include "vout/vo_dev.h"

namespace {
constexpr HI_U32 kCascadePattern = 4;
}

// Works only on a chip whose dspIdx is not 0 and only with bUseVideoCascade set; otherwise it
// returns before touching any device. The first failing platform call of the binding or pattern
// steps ends the routine, so HI_MPI_VO_EnableCascade is never reached with part of the set-up in
// place.
void InitVideoCascadeVoDev() {
  const DspInitPara& p = *g_pDspInitPara;
  if (!bUseVideoCascade || p.dspIdx == 0) return;
  printf("[%s] voDev %d\n", "InitVideoCascadeVoDev", 0);
  const DispChanParam& d0 = g_DispChanParam[0];
  InitVoDev(d0.voDev);
  InitFb(d0.menuLayer);
  InitFb(d0.cursorLayer);
  for (uint32_t d = 0; d < 2; ++d) {
    g_DispChanParam[d].u32ScreenWidth = 1920;
    g_DispChanParam[d].u32ScreenHeight = 1080;
  }
  ApplyDefaultDispCsc(0);
  // InitVoDev does this work only where dspIdx is 0, so here the memory configuration, the
  // attributes, the start and the size record are done directly for device 0.
  SetMemConfig(static_cast<int32_t>(kVoModId), 0);
  VoDevCfg& cfg = g_VoDevCfg[0];
  GetVoCfg_HD(0, &cfg.stPubAttr, &cfg.stLayerAttr);
  StartVoDevAndLayer(0, &cfg.stPubAttr, &cfg.stLayerAttr);
  StoreShowParaSize(0, cfg.stLayerAttr.stImageSize.u32Width, cfg.stLayerAttr.stImageSize.u32Height);
  // Position and channel carry the same number: position 5 is bound to channel 5 of a cascade
  // device. An entry whose mode is not 1 takes no part.
  for (HI_U32 pos = 0; pos < static_cast<HI_U32>(VO_CAS_POSITIONS); ++pos) {
    for (uint32_t e = 0; e < 2; ++e) {
      if (g_VideoCascadeInfo[e].mode != 1) continue;
      if (HI_S32 r = HI_MPI_VO_CascadePosBindChn(pos, static_cast<HI_S32>(g_VideoCascadeInfo[e].voDev),
                                                 static_cast<HI_S32>(pos))) {
        printf("%s(%d):failed with %#x!\n", "InitVideoCascadeVoDev", __LINE__, r);
        return;
      }
    }
  }
  for (uint32_t e = 0; e < 2; ++e) {
    if (g_VideoCascadeInfo[e].mode != 1) continue;
    if (HI_S32 r = HI_MPI_VO_SetCascadePattern(static_cast<HI_S32>(g_VideoCascadeInfo[e].voDev), kCascadePattern)) {
      printf("%s(%d):failed with %#x!\n", "InitVideoCascadeVoDev", __LINE__, r);
      return;
    }
  }
  if (HI_S32 r = HI_MPI_VO_EnableCascade()) printf("%s(%d):failed with %#x!\n", "InitVideoCascadeVoDev", __LINE__, r);
}
