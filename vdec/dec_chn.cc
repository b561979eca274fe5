/*
 * Ties a decoder record to a VDEC channel through the record's vdecChan, which is negative while
 * it has none. Creation checks the stream, takes a channel number from the module pool and a
 * memory zone, sets up the channel, and then starts or binds the VPSS groups that receive its
 * pictures; destruction undoes this in reverse. Decode and reverse records start their groups,
 * while camera records bind up to three groups chosen by dispMask. Creation and destruction take
 * the channel's lock first and g_VdecLock second, and new code must keep that order to avoid a
 * deadlock.
 */
#include "vdec/dec_chn.h"

#include <cstdio>
#include <mutex>

#include "core/module_pool.h"
#include "core/sys_time.h"
#include "core/wire/dsp_init_para.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_vdec.h"
#include "platform/mpi_vpss.h"
#include "vin/vi_start.h"

namespace {

// Yields board 0 until the init parameters are set, so callers need no null check of their own.
uint32_t ViType() { return g_pDspInitPara ? g_pDspInitPara->viType : 0; }

bool IsDecodeOrReverse(const vDecParam* p) { return p->chan < kDecChanMax || p->chan == g_ReverseDstIdx; }

// The VPSS groups of a camera stream, by bits 0 to 2 of `dispMask`.
uint32_t CamGroup(const vDecParam* p, uint32_t bit) {
  // The index is not checked here; callers keep `bit` below 3.
  const uint32_t grp[3] = {p->bindVpssGrp, p->vpssGrp2, p->vpssGrp3};
  return grp[bit];
}

// True means that running out of memory is final on this board: CreateInZones then makes no second
// attempt.
bool NoMemRetryBoard(uint32_t viType) {
  return (viType >= 4 && viType <= 7) || viType == 22 || viType == 31 || viType == 46 || viType == 47;
}

void FreeZoneRec(const vDecParam* p) {
  if (g_VdecZoneRecOn) VdecZoneRecFree(g_VdecZoneRec, p->chan);
}

// The zone of the channel's memory; the zone records decide on the board that has them.
const char* ZoneFor(const vDecParam* p, uint32_t vdecChn, char* buf, uint32_t len) {
  // On boards with zone records this call also takes a record, so every failure after it has to go
  // through FreeZoneRec. The returned name may point into the caller's `buf`, which must live as
  // long as the name is used.
  if (!g_VdecZoneRecOn) return DecVdecZoneFor(ViType(), vdecChn);
  const int32_t rec = VdecZoneRecTake(g_VdecZoneRec, p->chan, IsIpcDecIdx(p->chan), vdecChn);
  if (rec < 0) return nullptr;
  snprintf(buf, len, "vdec%d", rec);
  return buf;
}

// Runs after the channel is receiving. For decode and reverse records a failed start is passed
// back through pRet, the zoom group's code replacing that of the main group. For cameras a failed
// bind is printed and the remaining groups are still tried.
void StartGroups(vDecParam* p, HI_S32 vdecChn, int32_t* pRet) {
  if (IsDecodeOrReverse(p)) {
    HI_S32 r = HI_MPI_VPSS_StartGrp(static_cast<HI_S32>(p->bindVpssGrp));
    if (r != HI_SUCCESS) {
      printf("%s(%d):failed with %#x!\n", __func__, __LINE__, r);
      *pRet = r;
    }
    if (p->bZoom && g_DecZoomVpssGrp != 0xFFFFFFFF) {
      r = HI_MPI_VPSS_StartGrp(static_cast<HI_S32>(g_DecZoomVpssGrp));
      if (r != HI_SUCCESS) {
        printf("%s(%d):failed with %#x!\n", __func__, __LINE__, r);
        *pRet = r;
      }
    }
    return;
  }
  const MPP_CHN_S src{HI_ID_VDEC, 0, vdecChn};
  for (uint32_t bit = 0; bit < 3; ++bit) {
    if (!(p->dispMask & (1u << bit))) continue;
    const MPP_CHN_S dst{HI_ID_VPSS, static_cast<HI_S32>(CamGroup(p, bit)), 0};
    const HI_S32 r = HI_MPI_SYS_Bind(&src, &dst);
    if (r != HI_SUCCESS) printf("%s(%d):failed with %#x!\n", __func__, __LINE__, r);
  }
  p->camStartTime = GetPts() / 1000000;
  p->camStarted = 1;
}

// Creates the VDEC channel in `zone`, then once more in the other zone when the
// first has no room and the board allows it.
HI_S32 CreateInZones(vDecParam* p, HI_S32 vdecChn, const char* zone, const VDEC_CHN_ATTR_S& attr) {
  HI_S32 r = HI_MPI_VDEC_CreateChn(vdecChn, &attr);
  // Only a lack of memory is worth another zone; success and other errors go straight back.
  if (r != HI_ERR_VDEC_NOMEM) return r;
  if (NoMemRetryBoard(ViType())) {
    printf("Func: %s, line %d HI_MPI_VDEC_CreateChn failed errno 0x%x\n", "CreateDecChn", __LINE__, r);
    return r;
  }
  const MPP_CHN_S me{HI_ID_VDEC, 0, vdecChn};
  // The zone has to be set before the channel is created again. A named zone is swapped for the
  // default one, and the default for ddr1: on board 20, channel 0 goes from ddr1 to the default
  // and channel 3 the other way.
  HI_MPI_SYS_SetMemConf(&me, zone ? nullptr : "ddr1");
  (void)p;
  return HI_MPI_VDEC_CreateChn(vdecChn, &attr);
}

VDEC_CHN_ATTR_S ChnAttr(const vDecParam* p) {
  VDEC_CHN_ATTR_S a{};
  a.enType = p->enType;
  a.u32BufSize = DecVdecBufSize(ViType(), p->width, p->height, IsIpcDecIdx(p->chan));
  a.u32Priority = 10;
  a.u32PicWidth = p->width;
  a.u32PicHeight = p->height;
  if (p->enType == kDecTypeMjpeg) a.stVdecJpegAttr.enMode = 1;
  else a.stVdecVideoAttr = {p->u32RefFrameNum ? p->u32RefFrameNum : 1, 1, HI_FALSE};
  return a;
}

}  // namespace

void InitDecodeAbility() {
  const DspInitPara* d = g_pDspInitPara;
  // Without init parameters the lookup uses board 0, which gives 3801600.
  max_decode_ability = d ? DecodeAbilityFor(d->viType, d->machineType, d->maxD1EncChns) : DecodeAbilityFor(0, 0, 0);
}

int32_t CreateDecChn(vDecParam* p) {
  // Makes repeated calls harmless: an existing channel is kept and reported as success.
  if (p->vdecChan >= 0) {
    printf("Func:%s, line:%d, vdecChan exist,chan %d,vdecChan %d\n", __func__, __LINE__, p->chan, p->vdecChan);
    return 0;
  }
  // The record stays without a channel, so the call can be repeated once the size is known. A
  // result of 0 therefore does not prove that a channel exists; vdecChan does.
  if (p->width == 0 || p->height == 0) {
    printf("Func:%s, line:%d, Demux res err: idx %d, width %d,height %d\n", __func__, __LINE__, p->chan, p->width,
           p->height);
    return 0;
  }
  // Comes before anything is taken, so this exit has nothing to give back.
  if (CheckDecStreamLimits(p->enType, p->width, p->height) != 0) {
    printf("CreateDecChn nonsupportAttr chan=%u width = %d, height = %d, enType = %d\n", p->chan, p->width,
           p->height, p->enType);
    return -2;
  }
  uint32_t chn = 0;
  int32_t r = QueModuleChan(kPoolModVdec, &chn);
  if (r != 0) {
    printf("Func: %s, line %d, QueModuleChan failed s32Ret = %x\n", __func__, __LINE__, r);
    return r;
  }
  const HI_S32 vdecChn = static_cast<HI_S32>(chn);
  // The longest result is "vdec" with 4 characters, an int with up to 11, and the terminator: 16
  // in all.
  char zoneBuf[16];  // "vdec" and any int
  const char* zone = ZoneFor(p, chn, zoneBuf, sizeof(zoneBuf));
  std::lock_guard<OsalMutex> chnLock(g_VdecChnLock[chn]);
  std::lock_guard<OsalMutex> all(g_VdecLock);
  // Whatever fails from here gives back the zone record and the pool channel.
  auto giveBack = [&](int32_t code) {
    FreeZoneRec(p);
    DeQueModuleChan(kPoolModVdec, chn);
    return code;
  };
  const MPP_CHN_S me{HI_ID_VDEC, 0, vdecChn};
  // The zone must be set before creation, because the channel's memory is allocated from it then.
  r = HI_MPI_SYS_SetMemConf(&me, zone);
  if (r != HI_SUCCESS) {
    printf("Func: %s, line %d SetMemConf failed errno 0x%x\n", __func__, __LINE__, r);
    return giveBack(r);
  }
  const VDEC_CHN_ATTR_S attr = ChnAttr(p);
  printf("chan=%u width = %d, height = %d,u32BufSize %d, enType = %d u32RefFrameNum=%u, vdecChan %d\n", p->chan,
         p->width, p->height, attr.u32BufSize, p->enType, attr.stVdecVideoAttr.u32RefFrameNum, vdecChn);
  r = CreateInZones(p, vdecChn, zone, attr);
  if (r != HI_SUCCESS) {
    if (r != HI_ERR_VDEC_NOMEM) printf("Func: %s, line %d HI_MPI_VDEC_CreateChn failed errno 0x%x\n", __func__, __LINE__, r);
    // Lack of memory in the zones tried is reported as -2, the same code as for a stream that
    // cannot be decoded.
    return giveBack(r == HI_ERR_VDEC_NOMEM ? -2 : r);
  }
  VDEC_PRTCL_PARAM_S prtcl{};
  const char* step = "HI_MPI_VDEC_GetPrtclParam";
  // The parameters are read first because the set call writes the whole structure, and only the
  // display frame count is to change.
  r = HI_MPI_VDEC_GetPrtclParam(vdecChn, &prtcl);
  if (r == HI_SUCCESS) {
    prtcl.au32Param[kVdecPrtclDisplayFrames] = IsIpcDecIdx(p->chan) ? 2 : 1;
    step = "HI_MPI_VDEC_SetPrtclParam";
    r = HI_MPI_VDEC_SetPrtclParam(vdecChn, &prtcl);
  }
  // Each step runs only if the one before it succeeded, and `step` keeps the name of the last call
  // for the shared failure message below.
  if (r == HI_SUCCESS) {
    step = "HI_MPI_VDEC_StartRecvStream";
    r = HI_MPI_VDEC_StartRecvStream(vdecChn);
  }
  if (r != HI_SUCCESS) {
    printf("Func: %s, line %d %s failed errno 0x%x\n", __func__, __LINE__, step, r);
    HI_MPI_VDEC_DestroyChn(vdecChn);  // a created channel is not left behind
    return giveBack(r);
  }
  g_VdecChnInfo[chn] = {1, 0, p->width, p->height, p->bindVpssGrp, p->enType, attr.stVdecVideoAttr.u32RefFrameNum};
  // Stored before the groups are started, so DestroyDecChn can find the channel whatever
  // StartGroups reports.
  p->vdecChan = vdecChn;
  int32_t ret = 0;
  StartGroups(p, vdecChn, &ret);
  return ret;
}

int32_t DestroyDecChn(vDecParam* p) {
  if (p->vdecChan < 0 || p->vdecChan >= static_cast<int32_t>(kVdecChnCnt)) {
    printf("return vdecChan = %d,idx %d\n", p->vdecChan, p->chan);
    // A record without a channel may still be named in a zone record, so that is released here
    // too.
    FreeZoneRec(p);
    return 0;
  }
  // Returns 0 with the channel still alive; callers that need it gone have to look at vdecChan.
  if (p->bRecoding) {
    printf("[%s]Recoding..not destroy decoder\n", __func__);
    return 0;
  }
  const HI_S32 vdecChn = p->vdecChan;
  std::lock_guard<OsalMutex> chnLock(g_VdecChnLock[vdecChn]);
  std::lock_guard<OsalMutex> all(g_VdecLock);
  HI_S32 r = HI_MPI_VDEC_StopRecvStream(vdecChn);
  if (r != HI_SUCCESS) {
    printf("Func: %s, HI_MPI_VDEC_StopRecvStream failed errno 0x%x \n", __func__, r);
    // Leaves vdecChan and the pool number as they were, so the record still names its channel.
    return r;
  }
  if (IsDecodeOrReverse(p)) {
    auto restart = [](uint32_t grp) {
      const HI_S32 g = static_cast<HI_S32>(grp);
      HI_S32 e = HI_MPI_VPSS_StopGrp(g);
      // The group is reset between stop and start, and a failure ends the chain for that group. It
      // is only printed, so the channel is still destroyed.
      if (e == HI_SUCCESS) e = HI_MPI_VPSS_ResetGrp(g);
      if (e == HI_SUCCESS) e = HI_MPI_VPSS_StartGrp(g);
      if (e != HI_SUCCESS) printf("%s(%d):failed with %#x!\n", "DestroyDecChn", __LINE__, e);
    };
    restart(p->bindVpssGrp);
    if (p->bZoom == 1 && g_DecZoomVpssGrp != 0xFFFFFFFF) restart(g_DecZoomVpssGrp);
  } else {
    for (uint32_t bit = 0; bit < 3; ++bit) {
      if (!(p->dispMask & (1u << bit))) continue;
      const MPP_CHN_S dst{HI_ID_VPSS, static_cast<HI_S32>(CamGroup(p, bit)), 0};
      MPP_CHN_S src{};
      if (HI_MPI_SYS_GetBindbyDest(&dst, &src) != HI_SUCCESS) continue;
      // Unbinds only when this channel is the source. A group that has since been bound to
      // something else keeps its binding.
      if (src.enModId == HI_ID_VDEC && src.s32DevId == 0 && src.s32ChnId == vdecChn) {
        HI_MPI_SYS_UnBind(&src, &dst);
      } else {
        printf("[DestroyDecChn] unbind %#x!enModId=%u s32DevId=%u s32ChnId=%u\n", dst.s32DevId, src.enModId,
               src.s32DevId, src.s32ChnId);
      }
    }
  }
  r = HI_MPI_VDEC_DestroyChn(vdecChn);
  if (r != HI_SUCCESS) {
    printf("Func: %s, HI_MPI_VDEC_DestroyChn failed errno 0x%x \n", __func__, r);
    return r;
  }
  FreeZoneRec(p);
  g_VdecChnInfo[vdecChn].inUse = 0;
  g_VdecChnInfo[vdecChn].word = 0;
  p->vdecChan = -1;
  // The number goes back last. CreateDecChn draws from the pool before it takes any lock, so an
  // earlier return could hand out a number whose channel still exists.
  r = DeQueModuleChan(kPoolModVdec, static_cast<uint32_t>(vdecChn));
  if (r != 0) {
    printf("Func: %s, line %d, DeQueModuleChan failed s32Ret = %d\n", __func__, __LINE__, r);
    return r;
  }
  return 0;
}

namespace {

// Stop, reset, start; `msgs` are the three failure lines, `who` the record index
// printed by the record form.
HI_S32 RestartVdec(HI_S32 vdecChn, const char* const msgs[3], int32_t who) {
  // The reset sits between stop and start, and a failed step skips the rest. `msg` follows the
  // step being run, so the single printf reports the right one; a format with two fields ignores
  // the extra `who`.
  HI_S32 r = HI_MPI_VDEC_StopRecvStream(vdecChn);
  const char* msg = msgs[0];
  if (r == HI_SUCCESS) {
    r = HI_MPI_VDEC_ResetChn(vdecChn);
    msg = msgs[1];
  }
  if (r == HI_SUCCESS) {
    r = HI_MPI_VDEC_StartRecvStream(vdecChn);
    msg = msgs[2];
  }
  if (r != HI_SUCCESS) printf(msg, r, vdecChn, who);
  return r;
}

}  // namespace

int32_t ResetDecoder(uint32_t idx, uint32_t flag) {
  // Flag 1 names a VDEC channel: the record that owns it gets the restart words.
  vDecParam* p = nullptr;
  int32_t vdecChn = -1;
  if (flag == 1) {
    for (uint32_t i = 0; i < kDecParamCnt && !p; ++i) {
      // If no record owns the channel, p stays null: the channel is still restarted, but no record
      // is marked and the message shows -1.
      if (g_vDecParam[i].vdecChan == static_cast<int32_t>(idx)) p = &g_vDecParam[i];
    }
    vdecChn = idx < kVdecChnCnt ? static_cast<int32_t>(idx) : -1;
  } else if (idx < kDecParamCnt) {
    p = &g_vDecParam[idx];
    vdecChn = p->vdecChan;
  }
  // Also covers a record whose vdecChan is -1; having nothing to restart counts as success.
  if (vdecChn < 0 || vdecChn >= static_cast<int32_t>(kVdecChnCnt)) {
    printf("ResetDecoder!chan=%u VdChn=%d\n", idx, vdecChn);
    return 0;
  }
  static const char* const kMsgs[3] = {
      "<ResetDecoder>stop recv stream failed errno 0x%x vdChn:%u, chan %d\n",
      "<ResetDecoder>reset vdec chn failed errno 0x%x vdChn:%u chan %d\n",
      "<dspFrameProcess>start recv stream failed, errno 0x%x vdChn:%u,chan %d\n",
  };
  std::lock_guard<OsalMutex> chnLock(g_VdecChnLock[vdecChn]);
  const HI_S32 r = RestartVdec(vdecChn, kMsgs, p ? static_cast<int32_t>(p->chan) : -1);
  if (r != HI_SUCCESS) return r;
  // Marked only after a successful restart, so a failure leaves the record's timing and I-frame
  // words unchanged.
  if (p) {
    p->pubIFrameTime = kPubIFrameNone;
    p->pubPtsMs = 0;
    p->bNeedIframe = 1;
    p->bUpdataDecTime = 1;
  }
  return 0;
}

int32_t ResetVdec(int32_t vdecChn) {
  static const char* const kMsgs[3] = {
      "<ResetDecoder>stop recv stream failed errno 0x%x vdChn:%u\n",
      "<ResetDecoder>reset vdec chn failed errno 0x%x vdChn:%u\n",
      "<ResetDecoder>Start recv stream failed errno 0x%x vdChn:%u\n",
  };
  // Works from the channel number alone and marks no record, so unlike ResetDecoder it does not
  // set bNeedIframe.
  return RestartVdec(vdecChn, kMsgs, 0);
}

int32_t GetVpssGrpForVdec() { return VdecVpssPoolGet(&g_VdecVpssPool); }

int32_t ReleaseVpssGrpForVdec(uint32_t vpssGrp) { return VdecVpssPoolRelease(&g_VdecVpssPool, vpssGrp); }

int32_t IsDispFreeOfIpc(uint32_t display) {
  // Shifting a 32-bit one by 32 or more is undefined, so such displays are answered before the
  // mask test.
  if (display >= 32) return 1;
  for (uint32_t i = kIpcChanBase; i < kDecParamCnt; ++i) {
    if (IsIpcDecIdx(i) && (g_vDecParam[i].dispMask & (1u << display))) return 0;
  }
  return 1;
}
