/*
 * Holds the encode records and their parameter blocks in two parallel global arrays, so one record
 * number indexes both. Other code reaches a record directly or through the range-checked lookup,
 * and compares its owner with this chip's index. The reset assigns field by field because the
 * records contain atomics, which cannot be copied as a whole.
 */
#include "venc/enc_ctrl.h"

#include "core/dsp_init_para.h"

EncCtrl encCtrl[kEncRecordCount];
EncParam g_EncParam[kEncRecordCount];
uint32_t g_SuperFrameThrBase = 327680;
OsalMutex g_ZeroSrcLock;

EncCtrl* EncRecord(uint32_t rec) { return rec < kEncRecordCount ? &encCtrl[rec] : nullptr; }

// A reset record has owner 0 and so matches chip 0; ownership alone does not show that a record
// was filled, which is what bValid tells.
bool EncOwnedHere(const EncCtrl& e) { return g_pDspInitPara && e.ownerChip == g_pDspInitPara->dspIdx; }

void ResetEncRecords() {
  for (uint32_t i = 0; i < kEncRecordCount; ++i) {
    EncCtrl& e = encCtrl[i];
    // The locks stay; everything else starts over.
    e.bValid = e.VeGroup = e.VeChn = e.bEncoderMade = 0;
    e.stChnAttr = {};
    e.bReconfigPending = e.bRecreate = 0;
    e.stStream = {};
    e.stAudioStream = {};
    e.encWidth = e.encHeight = e.offsetW = e.offsetH = e.vuiUnitsInTick = 0;
    e.statTime = 1;
    e.pack = EncPackHandles{};
    e.frameCount = e.bAudioJustOn = e.bWaterMark = e.bRecvPic = e.bEncOsdOn = 0;
    e.mainIdx = e.subIdx = i;
    e.bSub = 0;
    e.chanMode = ENC_MODE_LOCAL;
    e.vs = e.cls = e.bHdInput = e.inWidth = e.inHeight = 0;
    e.inFps = 25;
    e.ownerChip = 0;
    e.aencChn = e.bAencCreated = 0;
    e.bParamChanged = e.bRelay = e.zeroVpssGrp = e.bSubFromSecondVpss = 0;
    e.relayWord = 0;
    e.relayTime = {};
    e.g711Law = e.rtpPackMode = 0;
    g_EncParam[i] = EncParam{};
  }
  g_SuperFrameThrBase = 327680;
}
