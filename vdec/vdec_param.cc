/*
 * Owns the decoder tables, which share one index, and offers the two operations on that index:
 * telling camera streams apart and returning an entry to its start-up state.
 */
#include "vdec/vdec_param.h"

#include <new>

#include <cstdlib>

#include "core/wire/dsp_init_para.h"
#include "vdec/demux/skip_ref.h"

vDecParam g_vDecParam[kDecParamCnt];
DecInputState g_DecInputState[kDecParamCnt];
DecFrameRing g_DecFrameRing[kDecParamCnt];
VdecChnInfo g_VdecChnInfo[kVdecChnCnt];
VdecVpssPool g_VdecVpssPool;
VdecZoneRec g_VdecZoneRec[kVdecZoneRecCnt];
uint32_t g_VdecZoneRecOn = 0;
uint32_t max_decode_ability = 0;
uint32_t g_ZeroChanIdx = 0xFFFFFFFF, g_ReverseDstIdx = 0xFFFFFFFF, g_Kv7ChanIdx = 0xFFFFFFFF;
OsalMutex g_VdecChnLock[kDecParamCnt];
OsalMutex g_VdecLock;

// The special channels are tested before the range. The kv7 channel lies above the camera streams,
// so the range alone would miss it: with 16 cameras that range is 32 to 63. Before the start
// parameters exist the count is 0. An unset special index, 0xFFFFFFFF, matches no valid idx.
bool IsIpcDecIdx(uint32_t idx) {
  if (idx < kIpcChanBase || idx >= kDecParamCnt) return false;
  if (idx == g_ZeroChanIdx || idx == g_ReverseDstIdx) return false;
  if (idx == g_Kv7ChanIdx) return true;
  const uint32_t ipc = g_pDspInitPara ? g_pDspInitPara->IpcChanCnt : 0;
  return idx < kIpcChanBase + 2 * ipc;
}

void ClearDecRecords(uint32_t idx) {
  if (idx >= kDecParamCnt) return;
  vDecParam& p = g_vDecParam[idx];
  if (p.skipRefCtrl) SkipRefVdecDestroy(p.skipRefCtrl);
  // A non-zero jointPhy marks media memory, which must not go to free().
  if (p.pStreamJointBuf && p.jointPhy == 0) free(p.pStreamJointBuf);
  free(g_DecInputState[idx].psDemux);
  if (g_DecFrameRing[idx].onHeap) free(g_DecFrameRing[idx].ringBuf);
  // The records hold mutexes, so they are destroyed and constructed anew in place instead of
  // assigned. This must follow the frees above, since it wipes the pointers they use.
  g_vDecParam[idx].~vDecParam();
  new (&g_vDecParam[idx]) vDecParam{};
  g_DecInputState[idx] = {};
  g_DecFrameRing[idx].~DecFrameRing();
  new (&g_DecFrameRing[idx]) DecFrameRing{};
}
