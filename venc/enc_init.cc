// InitEncode: the encode records of the local channels and the zero channel, their
// platform encoders and sources, and the fetch threads.
#include <cstdio>

#include "core/init_dsp.h"
#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "core/start_trace.h"
#include "core/mem_config.h"
#include "core/module_pool.h"
#include "core/osal/osal.h"
#include "core/pciv_sender.h"
#include "core/task_status.h"
#include "core/vi_type.h"
#include "platform/mpi_sys.h"
#include "venc/enc_ctrl.h"
#include "venc/enc_setup.h"
#include "venc/enc_thread.h"
#include "venc/enc_vi_src.h"
#include "venc/stream_fetch.h"
#include "venc/venc_start.h"
#include "venc/zero_enc.h"
#include "vin/vi_attr_reset.h"
#include "vin/vpss_double.h"
#include "vin/vpss_grp.h"
#include "vin/vpss_prescale.h"

namespace {

constexpr int32_t kFetchPrio = 75;

uint32_t g_MainVpssOutChn = 0;
uint32_t g_SubVpssOutChn = 1;

bool IsAnyOf(uint32_t v, std::initializer_list<uint32_t> set) {
  for (uint32_t s : set)
    if (v == s) return true;
  return false;
}

// These board types run one tskAllChnStream for all channels; the others get a tskProcEncStream
// per channel.
bool OneThreadModel(uint32_t viType) { return IsAnyOf(viType, {1, 3, 8, 9}) || IsViType20To48(viType); }

// Takes pool slot `wanted` of the encoder groups for record `rec`.
bool TakeGroup(uint32_t rec, uint32_t wanted) {
  uint32_t slot = 0;
  if (int32_t r = QueModuleChanWithGivenNum(kPoolModGroup, wanted, &slot); r != 0) {
    printf("Func %s line %d QueGrpChan faild with %#x\n", __func__, __LINE__, r);
    return false;
  }
  // Group and channel share the slot number, so later binds and VENC calls for the record agree.
  encCtrl[rec].VeGroup = encCtrl[rec].VeChn = slot;
  SetMemConfig(HI_ID_VENC, slot);
  SetMemConfig(HI_ID_GROUP, slot);
  return true;
}

// Called twice per channel, with the channel's number as `rec` for the main stream and the offset
// one for the sub. Both get the same input description and owner and point at each other through
// mainIdx and subIdx.
void FillLocalRecord(uint32_t rec, uint32_t chan, uint32_t sub, const EncViSrc& src) {
  EncCtrl& e = encCtrl[rec];
  e.bValid = 1;
  e.vs = src.vs;
  e.cls = src.sizeClass;
  e.bHdInput = src.bHd;
  e.inFps = src.fps;
  e.inWidth = src.width;
  e.inHeight = src.height;
  e.ownerChip = src.ownerChip;
  e.mainIdx = chan;
  e.subIdx = chan + kSubRecordOffset;
  e.bSub = sub;
  e.chanMode = ENC_MODE_LOCAL;
  e.stChnAttr.enType = kVencPayloadH264;
  // Both records of a channel use the main record's pack array, so a fetch for one overwrites the
  // packs of the other.
  e.stStream.pstPack = encCtrl[chan].stPacks;
  e.g711Law = g_pDspInitPara->reserved[reserved_word::kG711Law] == 1 ? 1 : 0;
  e.rtpPackMode = 0;
}

HI_S32 Bind(MPP_CHN_S src, uint32_t veGroup) {
  MPP_CHN_S dst{HI_ID_GROUP, static_cast<HI_S32>(veGroup), 0};
  return HI_MPI_SYS_Bind(&src, &dst);
}

// On HD boards each main VENC channel's memory has a zone of its own, "venc0",
// "venc1", ... in channel order; `next` is the number of the next one.
void MainVencZone(uint32_t n, uint32_t* next) {
  // Only channels that reach this call on an HD board advance the counter, so closed channels and
  // those of other chips leave no gap: if channel 1 is closed, channels 0 and 2 get venc0 and
  // venc1.
  if (!EncIsHdViType(g_pDspInitPara->viType)) return;
  char zone[16];
  std::snprintf(zone, sizeof zone, "venc%u", *next);
  SetMemConfigWithMmzZone(HI_ID_VENC, encCtrl[n].VeChn, zone);
  printf("chan = %d,vencmmnName = %d\n", n, *next);
  ++*next;
}

// One local channel: records, encoders and their sources. False ends the start.
bool InitLocalChan(uint32_t n, uint32_t chipFirst, uint32_t* vencZone) {
  EncViSrc src;
  // A channel without a source is skipped, not failed, so the start goes on with the next one.
  if (!EncViSrcOf(n, &src) || src.bClosed) return true;
  const uint32_t s = n + kSubRecordOffset;
  FillLocalRecord(n, n, 0, src);
  FillLocalRecord(s, n, 1, src);
  const uint32_t vt = g_pDspInitPara->viType;
  if (IsAnyOf(vt, {1, 3, 8, 9}) && src.ownerChip != 0) encCtrl[n].bRelay = 1;
  // The channel number travels inside the pointer argument. The thread starts before the encoder
  // exists, and also for channels that another chip encodes, so it has to cope with bEncoderMade
  // still being 0.
  if (!OneThreadModel(vt)) StartEncThread(kFetchPrio, tskProcEncStream, reinterpret_cast<void*>(uintptr_t{n}));
  // For another chip's channel only the parameter blocks are preset; no pool slot, encoder or bind
  // is made here. Board types 20 to 48 get 1080P main and D1 sub, the others D1 and CIF.
  if (src.ownerChip != g_pDspInitPara->dspIdx) {
    g_EncParam[n] = EncParamTemplate(IsViType20To48(vt) ? 3 : 2);
    g_EncParam[s] = EncParamTemplate(IsViType20To48(vt) ? 2 : 1);
    return true;
  }
  if (!TakeGroup(n, n)) return false;
  // Needs the VeChn that TakeGroup has just stored, and replaces the zone set there before
  // start_venc_grp runs.
  MainVencZone(n, vencZone);
  // Audio encoders count from the chip's first channel and are shared by main and sub: with a
  // first channel of 16, channel 18 uses number 2.
  encCtrl[n].aencChn = encCtrl[s].aencChn = n - chipFirst;
  if (!TakeGroup(s, s)) {
    printf("%s(%d):failed with %#x!\n", __func__, __LINE__, -1);
    return false;
  }
  EncParam p = EncParamTemplate(IsViType20To48(vt) ? 3 : 2);
  // A refused parameter block is only logged; the start fails when the group start or a bind does.
  if (int32_t r = SetEncoderParam(n, &p, 1); r != 0)
    printf("Func: %s, chan %d SetEncoderParam failed s32Ret = 0x%x\n", __func__, n, r);
  if (int32_t r = start_venc_grp(n); r != 0) {
    printf("Func: %s, line %d, start_venc_grp failed s32Ret = %x\n", __func__, __LINE__, r);
    return false;
  }
  // The main encoder takes its pictures from an encoder VPSS group of its own fed
  // by the VI channel, or, in static mode, from the channel's main group.
  uint32_t vpss = src.mainVpssGrp;
  HI_S32 vpssChn = static_cast<HI_S32>(g_MainVpssOutChn);
  if (!src.bStaticMode) {
    // Encoder groups take the pool slots from 16 up, so channel 3 asks for slot 19.
    if (int32_t r = QueModuleChanWithGivenNum(kPoolModVpss, n + 16, &vpss); r != 0) {
      printf("Func: %s, line %d, QueModuleChanWithGivenNum failed s32Ret = %x\n", __func__, __LINE__, r);
      return false;
    }
    if (int32_t r = CreateVpssGrp(vpss, 4, 19); r != 0) {
      printf("%s(%d):vppsGrpNum %d, failed with %#x!\n", __func__, __LINE__, vpss, r);
      // The slot goes back to the pool because no group was made to occupy it.
      DeQueModuleChan(kPoolModVpss, vpss);
      return false;
    }
    SetViEncVpssGrp(n, vpss);
    MPP_CHN_S vi{HI_ID_VIU, static_cast<HI_S32>(src.viDev), static_cast<HI_S32>(src.viChn)};
    MPP_CHN_S in{HI_ID_VPSS, static_cast<HI_S32>(vpss), 0};
    if (HI_S32 r = HI_MPI_SYS_Bind(&vi, &in); r != HI_SUCCESS) {
      printf("[InitEncode] HI_MPI_SYS_Bind failed with %#x!\n", r);
      return false;
    }
    // The group made above feeds the encoder from its port 1, whatever main port the board type
    // selected for static mode.
    vpssChn = 1;
  }
  if (HI_S32 r = Bind({HI_ID_VPSS, static_cast<HI_S32>(vpss), vpssChn}, encCtrl[n].VeGroup); r != HI_SUCCESS) {
    printf("[InitEncode] HI_MPI_SYS_Bind failed with %#x!\n", r);
    return false;
  }
  p = EncParamTemplate(IsViType20To48(vt) ? 2 : 1);
  if (int32_t r = SetEncoderParam(s, &p, 1); r != 0)
    printf("Func: %s, chan %d SetEncoderParam failed s32Ret = 0x%x\n", __func__, s, r);
  if (int32_t r = start_venc_grp(s); r != 0) {
    printf("[InitEncode] start_venc_grp failed with %#x!\n", r);
    return false;
  }
  // The sub stream gets its pictures from the second VPSS group if the channel has one, else from
  // the main group.
  const uint32_t subVpss = src.bDoubleVpss ? src.secondVpssGrp : src.mainVpssGrp;
  encCtrl[s].bSubFromSecondVpss = src.bDoubleVpss;
  if (HI_S32 r = Bind({HI_ID_VPSS, static_cast<HI_S32>(subVpss), static_cast<HI_S32>(g_SubVpssOutChn)}, encCtrl[s].VeGroup);
      r != HI_SUCCESS) {
    printf("[InitEncode] HI_MPI_SYS_Bind failed with %#x!\n", r);
    return false;
  }
  // Comes last, when both encoders are started and bound to their groups.
  if (src.bDoubleVpss) ReconfigDoubleVpss(n);
  return true;
}

// The transfer holds tick flushes back for no record.
bool NoHold(uint32_t) { return false; }

}  // namespace

// A failed task creation is only printed, so callers carry on without the thread.
void StartEncThread(int32_t prio, OsalEntry entry, void* arg) {
  if (GetInitDspTaskStart()(prio, kEncTaskStack, entry, arg) != 0) printf("Func: %s, task create failed\n", __func__);
}

int32_t InitEncode() {
  // Noted in the start log; a test can make it fail there.
  if (int32_t r = StartTraceNote(__func__); r != 0) return r;
  DspInitPara* d = g_pDspInitPara;
  if (!d) return -1;
  const uint32_t vt = d->viType;
  // Must precede the channel loop, whose binds read both ports.
  if (EncIsHdViType(vt)) {
    g_MainVpssOutChn = 1;
    g_SubVpssOutChn = d->dispMode <= 3 ? 0 : 3;
  }
  SetVpssEncPort(g_MainVpssOutChn);
  // Types 20 to 45 get 1228800, 46 to 48 get 512000 and all others 327680.
  g_SuperFrameThrBase = !IsViType20To48(vt) ? 327680 : vt <= 45 ? 1228800 : 512000;
  printf("*** Fun: %s, start ***\n", __func__);
  PcivSetHoldQuery(NoHold);
  const uint32_t first = g_pLocalChanRange ? g_pLocalChanRange->first : 0;
  const uint32_t cnt = d->encChanCnt <= kLocalChanCount ? d->encChanCnt : kLocalChanCount;
  bool ok = true;
  uint32_t vencZone = 0;
  // The first channel that fails ends the loop and the whole start, before the common fetch thread
  // and the zero channel are set up.
  for (uint32_t n = 0; n < cnt && ok; ++n) ok = InitLocalChan(n, first, &vencZone);
  if (!ok) return -1;
  // Started after the loop, so the common thread finds all local records filled.
  if (OneThreadModel(vt)) StartEncThread(kFetchPrio, tskAllChnStream, nullptr);
  if (d->bSupportZeroEncode && InitZeroEnc() != 0) return -1;
  printf("Func: %s, end\n", __func__);
  return 0;
}
