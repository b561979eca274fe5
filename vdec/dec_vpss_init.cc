// The VPSS groups kept for decoder output, created at start-up and handed out by
// GetVpssGrpForVdec.
#include <cstdio>

#include "core/mem_config.h"
#include "core/module_pool.h"
#include "core/start_trace.h"
#include "core/wire/dsp_init_para.h"
#include "platform/mpi_sys.h"
#include "vdec/vdec_param.h"
#include "vdec/vdec_start.h"
#include "vin/vpss_grp.h"

namespace {

// Picks the memory zone of pool entry i. Entries 3, 7, 11 and so on get a null zone name and the
// others "ddr1"; for viType 22 and 31 every entry gets null.
const char* PoolZone(uint32_t viType, uint32_t i) {
  if (viType == 22 || viType == 31) return nullptr;
  return i % 4 == 3 ? nullptr : "ddr1";
}

}  // namespace

int32_t InitVpssForVdec() {
  if (int32_t r = StartTraceNote(__func__); r != 0) return r;
  const DspInitPara* d = g_pDspInitPara;
  if (!d) return -1;
  g_VdecVpssPool.count = 0;
  const uint32_t size = VdecVpssPoolSize(d->viType, d->dispMode, d->decChanCnt, d->IpcChanCnt);
  for (uint32_t i = 0; i < size; ++i) {
    uint32_t grp = 0;
    int32_t r = QueModuleChan(kPoolModVpss, &grp);
    if (r != 0) {
      printf("Func:%s,line %d, s32Ret %x\n", __func__, __LINE__, r);
      return r;
    }
    // Memory placement is set before InitVpss, since it has to be known when the group is created.
    SetMemConfig(kPoolModVpss, grp);
    const MPP_CHN_S chn{HI_ID_VPSS, static_cast<HI_S32>(grp), 0};
    HI_MPI_SYS_SetMemConf(&chn, PoolZone(d->viType, i));
    VpssGrpCfg cfg{};
    for (uint32_t c = 1; c <= 4; ++c) cfg.chnEnable[c] = 1;
    cfg.grpAttr = {4096, 4080, PIXEL_FORMAT_YUV_SEMIPLANAR_420, HI_FALSE, HI_FALSE, HI_FALSE, HI_FALSE, HI_FALSE, 1};
    r = InitVpss(grp, &cfg);
    if (r != 0) {
      printf("%s(%d):failed with %#x!\n", __func__, __LINE__, r);
      // The failed group's number goes back to the module pool; groups from earlier rounds stay
      // counted.
      DeQueModuleChan(kPoolModVpss, grp);
      return r;
    }
    g_VdecVpssPool.entry[i] = {0, grp};
    // Raised only after the entry is filled, so entries below count are complete even when a later
    // round fails.
    g_VdecVpssPool.count = i + 1;
  }
  return 0;
}
