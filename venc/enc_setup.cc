/*
 * Turns an encode record's stored parameter block and input description into platform encoder
 * settings, and drives the channel with them. A change enters through SetEncoderParam, which
 * stores the block; GetH264eCfg derives the attributes, and they reach a receiving channel in
 * place or through restart_venc_chn. start_venc_grp makes the group before the channel, and
 * StartEncRecv then lets pictures in, first applying a change stored while stopped. The flags
 * bEncoderMade, bRecvPic, bRecreate and bReconfigPending carry what is owed between calls.
 * restart_venc_chn takes encLock itself, so its callers here reach it with the lock released.
 */
#include "venc/enc_setup.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/dsp_init_para.h"
#include "core/host_cmd.h"
#include "core/shared_word.h"
#include "core/vi_type.h"
#include "audio/aenc_chn.h"
#include "audio/audio_setup.h"
#include "platform/mpi_aenc.h"
#include "venc/enc_ctrl.h"
#include "venc/enc_vi_src.h"
#include "venc/stream_pack.h"
#include "vin/vi_attr_reset.h"
#include "vout/osd/osd_enc.h"

namespace {

uint32_t ViType() { return g_pDspInitPara ? g_pDspInitPara->viType : 0; }

bool IsCbrMode(HI_S32 m) { return m == VENC_RC_MODE_H264CBR || m == VENC_RC_MODE_H264CBRv2; }

// The channel's audio encoder: the PCM of the channel's AI channel, at the AI rate.
void MakeAudioEncoder(EncCtrl& main) {
  // A channel index past the AI table takes default fields instead of reading outside AiChanParam.
  const AiChanFields ai = main.mainIdx < kAiChanCount ? AiChanParam[main.mainIdx] : AiChanFields{};
  if (int32_t r = CreateAencChn(ai.aiDev, ai.aiChan, main.aencChn, kAencPayloadLpcm); r != 0) {
    printf("Func: %s, chan %d CreateAencChn failed s32Ret = 0x%x\n", __func__, main.mainIdx, r);
    return;
  }
  // Set only on success, so the next block stored with audio on tries the creation again.
  main.bAencCreated = 1;
}

}  // namespace

// Main and sub record get the same description, because the sub stream is sized and rate-limited
// from the same input. Only bHdInput is looked up from the standard; size and rate are the
// caller's.
void SetEncViSrcParamHeld(uint32_t chan, uint32_t vs, uint32_t cls, uint32_t fps, uint32_t width, uint32_t height) {
  if (chan >= kLocalChanCount) return;
  uint32_t w, h, f, hd, c;
  EncStdInfo(vs, &w, &h, &f, &hd, &c);
  for (uint32_t rec : {chan, chan + kSubRecordOffset}) {
    EncCtrl& e = encCtrl[rec];
    e.vs = vs;
    e.cls = cls;
    e.inFps = fps;
    e.inWidth = width;
    e.inHeight = height;
    e.bHdInput = hd;
  }
}

void SetEncViSrcParam(uint32_t chan, uint32_t vs, uint32_t cls, uint32_t fps, uint32_t width, uint32_t height) {
  if (chan >= kLocalChanCount) return;
  // The encoder commands read the description under the record's lock.
  std::lock_guard<OsalMutex> gm(encCtrl[chan].encLock);
  std::lock_guard<OsalMutex> gs(encCtrl[chan + kSubRecordOffset].encLock);
  SetEncViSrcParamHeld(chan, vs, cls, fps, width, height);
}

// SD heights are derived: with a 576-line reference, CIF gives 576 / 2 = 288 and QCIF 576 / 4 =
// 144. The outputs are written only on success.
int32_t get_enc_size(uint32_t rec, uint32_t resolution, uint32_t* pWidth, uint32_t* pHeight) {
  EncCtrl* e = EncRecord(rec);
  const EncResolution* r = FindEncResolution(resolution);
  if (!e || !r) {
    printf("Func: %s, chan %d, invalid enc resolution 0x%x\n", __func__, rec, resolution);
    return -1;
  }
  // An HD input has no SD height of its own, so the board's output standard supplies the
  // reference.
  uint32_t refVs = e->bHdInput && g_pDspInitPara ? g_pDspInitPara->voStandard : e->vs;
  uint32_t sw, sh, sf, shd, sc;
  EncStdInfo(refVs, &sw, &sh, &sf, &shd, &sc);
  // sdDiv is 0 only in rows with a fixed height, so the division never sees it.
  uint32_t w = r->width, h = r->height ? r->height : sh / r->sdDiv;
  // Reverse playback keeps the input's size, each side limited to 1920x1080. The requested code
  // still has to be in the table.
  if (e->chanMode == ENC_MODE_REVERSE) {
    w = e->inWidth < 1920 ? e->inWidth : 1920;
    h = e->inHeight < 1080 ? e->inHeight : 1080;
  }
  // No scaling up: if either side exceeds the input, both fall back to it, so 1920x1080 asked of a
  // 1280x720 input gives 1280x720. An input size of 0 skips the check.
  if (e->inWidth && e->inHeight && (e->inWidth < w || e->inHeight < h)) {
    printf("err! setW:%u setH:%u imgW:%u imgH:%u\n", w, h, e->inWidth, e->inHeight);
    w = e->inWidth;
    h = e->inHeight;
  }
  *pWidth = w;
  *pHeight = h;
  return 0;
}

// The group takes whole rates, so a fractional one is sent as 1: 0x00020001, a frame every 2
// seconds, becomes 1 here, and the exact value goes into the channel attributes.
int32_t set_grp_framerate(uint32_t rec, uint32_t fps) {
  EncCtrl* e = EncRecord(rec);
  if (!e || e->chanMode != ENC_MODE_LOCAL) return 0;
  if (e->mainIdx > 31) return -1;
  VENC_GRP_FRMRATE_S r{static_cast<HI_S32>(e->inFps), static_cast<HI_S32>(fps > 0xFFFF ? 1 : fps)};
  return HI_MPI_VENC_SetGrpFrmRate(static_cast<VENC_GRP>(e->VeGroup), &r);
}

// More than a getter: besides filling pAttr it updates the record's VUI tick, statistics time and
// encoded size, resets the capture attributes and sets the group's rate. Callers that change a
// live channel therefore hold encLock around it.
int32_t GetH264eCfg(uint32_t rec, VENC_CHN_ATTR_S* pAttr) {
  EncCtrl* e = EncRecord(rec);
  if (!e || !pAttr) return -1;
  const EncParam& p = g_EncParam[rec];
  uint32_t f = p.frameRate;
  // A whole rate above the input's is lowered to it, 30 on a 25 fps input becoming 25. The 0xFFFF
  // test exempts fractional rates, whose packed value would otherwise look too high.
  if (f == 0 || (f <= 0xFFFF && f > e->inFps) || e->chanMode == ENC_MODE_REVERSE) f = e->inFps;
  // The sub stream of an HD input is halved rather than clipped to 30: 60 fps gives 30, and 50
  // gives 25.
  if (e->bSub && e->bHdInput && f <= 0xFFFF && f > 30) f = e->inFps / 2;
  // HD boards: the VI may thin the capture (1080p50 to 25, say); the rate control is
  // given that rate, and no encoder asks for more than it.
  uint32_t viRate = e->inFps;
  if (EncIsHdViType(ViType()) && e->chanMode == ENC_MODE_LOCAL && EncViThinnedRate(e->mainIdx, &viRate)) {
    if (f <= 0xFFFF && f > viRate) f = viRate;
  }
  if (f > 0xFFFF) {
    // The tick is half a frame period in 1/90000 s units: 0x00020001 gives 2 * 45000 = 90000, and
    // 25 fps below gives 1800. The statistics time grows to 2 seconds as well, so that it spans a
    // whole frame.
    e->vuiUnitsInTick = (f >> 16) * 45000;
    e->statTime = f >> 16;
  } else {
    if (f == 0) {
      printf("***Func: %s, err chan %d, fps %d***\n", __func__, rec, f);
      return 0;
    }
    e->vuiUnitsInTick = 45000 / f;
    e->statTime = 1;
  }
  uint32_t w = 0, h = 0;
  if (get_enc_size(rec, p.resolution, &w, &h) != 0) {
    printf("get encoder size err");
    return -1;
  }
  // The capture follows the main encoder's new rate: the start-up leaves an SD
  // channel's VI at 8 frames per second until its encoder is configured.
  ResetViChnAttr(e->mainIdx);
  // A refused group rate ends here, before encWidth, encHeight and *pAttr change.
  if (int32_t r = set_grp_framerate(rec, f); r != 0) {
    printf("set_grp_framerate err chan %d, fps = %d\n", rec, f);
    return r;
  }
  e->encWidth = w;
  e->encHeight = h;
  const uint32_t kbps = EncKbps(p, f);

  VENC_CHN_ATTR_S a{};
  a.enType = kVencPayloadH264;
  VENC_ATTR_H264_S& h264 = a.stAttrH264e;
  // The maximum equals the current size, which leaves a running channel no room to grow;
  // SetEncoderParam answers a size difference by re-creation.
  h264.u32MaxPicWidth = h264.u32PicWidth = w;
  h264.u32MaxPicHeight = h264.u32PicHeight = h;
  h264.u32Profile = 2;
  h264.bByFrame = 1;
  h264.bField = 0;
  h264.bMainStream = 1;
  h264.u32Priority = 0;
  h264.bVIField = 1;
  const uint32_t vt = ViType();
  if (e->chanMode == ENC_MODE_REVERSE) {
    // On viType 46-48 the size does not matter. Elsewhere the small buffer needs both a board
    // outside 20-48 and a picture below 1280x720: 704x576 gets 655360 on viType 4 but 2457600 on
    // viType 26.
    h264.u32BufSize = vt >= 46 && vt <= 48 ? 1024000 : (!IsViType20To48(vt) && w < 1280 && h < 720) ? 655360 : 2457600;
  } else {
    h264.u32BufSize = EncStreamBufSize(p.resolution, vt);
  }
  const uint32_t gop = e->chanMode == ENC_MODE_REVERSE ? 1 : p.IFrameInterval;
  if (p.bCbr) {
    const bool rev = e->chanMode == ENC_MODE_REVERSE;
    a.enRcMode = rev ? VENC_RC_MODE_H264CBR : VENC_RC_MODE_H264CBRv2;
    // f is passed still packed when fractional, with viRate as the source rate beside it.
    a.stAttrH264Cbr = {gop, rev ? 1 : e->statTime, viRate, f, kbps, rev ? 1u : 0u};
  } else {
    a.enRcMode = VENC_RC_MODE_H264VBR;
    uint32_t maxQp, minQp;
    EncVbrQp(p.quality, &maxQp, &minQp);
    a.stAttrH264Vbr = {gop, e->statTime, viRate, f, kbps, maxQp, minQp};
  }
  *pAttr = a;
  // Runs each time the attributes are filled, parameter changes included.
  if (e->chanMode != ENC_MODE_REVERSE) CreateEncPackHandle(static_cast<int32_t>(rec));
  return 0;
}

// Needs an existing channel and a tick from GetH264eCfg. Reading first preserves the other VUI
// fields. H.264 counts two ticks per frame, so 25 fps comes out as 90000 / (2 * 1800).
int32_t SetVui(uint32_t rec) {
  EncCtrl& e = encCtrl[rec];
  VENC_PARAM_H264_VUI_S v{};
  if (HI_MPI_VENC_GetH264Vui(static_cast<VENC_CHN>(e.VeChn), &v) != HI_SUCCESS) return -1;
  v.timing_info_present_flag = 1;
  v.num_units_in_tick = e.vuiUnitsInTick;
  v.time_scale = 90000;
  if (HI_MPI_VENC_SetH264Vui(static_cast<VENC_CHN>(e.VeChn), &v) != HI_SUCCESS) return -1;
  return 0;
}

// The mode is taken from stChnAttr, so GetH264eCfg must have filled it. An unsupported mode writes
// the parameters back as they were read.
int32_t SetRcSuperFrameThr(uint32_t rec) {
  EncCtrl& e = encCtrl[rec];
  VENC_RC_PARAM_S rc{};
  if (HI_MPI_VENC_GetRcPara(static_cast<VENC_CHN>(e.VeChn), &rc) != HI_SUCCESS) return -1;
  // The reverse-playback stream block is sized by its own path; the rest use the base.
  const uint32_t base = g_SuperFrameThrBase;
  const uint32_t bits = base * 8;
  switch (e.stChnAttr.enRcMode) {
    case VENC_RC_MODE_H264VBR:
    case VENC_RC_MODE_H264VBRv2:
      rc.stParamH264Vbr = {2, bits, bits};
      break;
    case VENC_RC_MODE_H264CBR:
    case VENC_RC_MODE_H264CBRv2:
      rc.stParamH264Cbr = {2, bits, bits};
      break;
    default:
      printf("enc type is:%d not supported!!!\n", e.stChnAttr.enRcMode);
      break;
  }
  return HI_MPI_VENC_SetRcPara(static_cast<VENC_CHN>(e.VeChn), &rc);
}

// A cap of 0 leaves the rate alone, and reverse playback is exempt. For an SD input at 25 fps the
// cap is 25 * 256,000, so 8,388,608 is lowered to 6,400,000.
int32_t CapEncBitRate(uint32_t rec, EncParam* p) {
  EncCtrl* e = EncRecord(rec);
  if (!e || !p || e->chanMode == ENC_MODE_REVERSE) return 0;
  const uint32_t cap = EncBitRateCap(p->frameRate, e->bHdInput != 0, ViType());
  if (cap && p->bitRate > cap) p->bitRate = cap;
  return 0;
}

// The group must exist already. The channel is created first because the later calls address it,
// and reception starts last, once it is fully configured. No lock is taken here.
int32_t start_venc_chn(uint32_t rec) {
  EncCtrl& e = encCtrl[rec];
  const VENC_CHN c = static_cast<VENC_CHN>(e.VeChn);
  // Capped again because the input description may have changed since the block was stored.
  if (CapEncBitRate(rec, &g_EncParam[rec]) != 0) printf("*************chan %d encoder param invalid************\n", rec);
  if (int32_t r = GetH264eCfg(rec, &e.stChnAttr); r != 0) return r;
  if (HI_S32 r = HI_MPI_VENC_CreateChn(c, &e.stChnAttr); r != HI_SUCCESS) {
    printf("1 HI_MPI_VENC_CreateChn(%d) err 0x%x\n", c, r);
    return r;
  }
  HI_MPI_VENC_SetMaxStreamCnt(c, e.chanMode == ENC_MODE_REVERSE ? 20 : 8);
  if (int32_t r = SetRcSuperFrameThr(rec); r != 0) {
    printf("SetRcSuperFrameThr chan %d err 0x%x\n", rec, r);
    return r;
  }
  const HI_U32 refMode = e.chanMode == ENC_MODE_REVERSE ? 1 : 5;
  if (HI_S32 r = HI_MPI_VENC_SetH264eRefMode(c, refMode); r != HI_SUCCESS) {
    printf("func:%s,line:%d,HI_MPI_VENC_SetH264eRefMode(%d) err 0x%x\n", __func__, __LINE__, c, r);
    return r;
  }
  if (HI_S32 r = HI_MPI_VENC_RegisterChn(static_cast<VENC_GRP>(e.VeGroup), c); r != HI_SUCCESS) {
    printf("HI_MPI_VENC_RegisterChn err 0x%x\n", r);
    return r;
  }
  if (int32_t r = SetVui(rec); r != 0) {
    printf("SetVui chan=%d err 0x%x\n", rec, r);
    return r;
  }
  // This is how a re-created channel resumes: stop_venc_chn leaves bRecvPic at 1.
  if (e.bRecvPic == 1) {
    if (HI_S32 r = HI_MPI_VENC_StartRecvPic(c); r != HI_SUCCESS) {
      printf("HI_MPI_VENC_StartRecvPic err 0x%x\n", r);
      return r;
    }
  }
  return 0;
}

// Undoes start_venc_chn in reverse order. A failed step ends it, since a channel still receiving
// or registered is not ready for the next one.
void stop_venc_chn(uint32_t rec) {
  EncCtrl& e = encCtrl[rec];
  const VENC_CHN c = static_cast<VENC_CHN>(e.VeChn);
  if (e.bRecvPic == 1) {
    if (HI_S32 r = HI_MPI_VENC_StopRecvPic(c); r != HI_SUCCESS) {
      printf("HI_MPI_VENC_StopRecvPic vechn %d err 0x%x\n", c, r);
      return;
    }
  }
  if (HI_S32 r = HI_MPI_VENC_UnRegisterChn(c); r != HI_SUCCESS) {
    printf("1 HI_MPI_VENC_UnRegisterChn vechn %d err 0x%x\n", c, r);
    return;
  }
  if (HI_S32 r = HI_MPI_VENC_DestroyChn(c); r != HI_SUCCESS) printf("HI_MPI_VENC_DestroyChn vechn %d err 0x%x\n", c, r);
}

int32_t start_venc_grp(uint32_t rec) {
  EncCtrl* e = EncRecord(rec);
  if (!e) return -1;
  if (HI_S32 r = HI_MPI_VENC_CreateGroup(static_cast<VENC_GRP>(e->VeGroup)); r != HI_SUCCESS) {
    printf("chan:%d,HI_MPI_VENC_CreateGroup(%d) err 0x%x\n", rec, e->VeGroup, r);
    return r;
  }
  if (int32_t r = start_venc_chn(rec); r != 0) {
    printf("chan:%d,start_venc_chn(%d) err 0x%x\n", rec, e->VeChn, r);
    return r;
  }
  // Set only once group and channel both exist; StartEncRecv and SetEncoderParam make no channel
  // calls without it.
  e->bEncoderMade = 1;
  // The channel was made from the stored block: no re-creation is owed for what was
  // stored before it existed.
  e->bRecreate = 0;
  return 0;
}

// The channel leaves the group before the group is destroyed.
void stop_venc_grp(uint32_t rec) {
  EncCtrl* e = EncRecord(rec);
  if (!e) return;
  stop_venc_chn(rec);
  if (HI_S32 r = HI_MPI_VENC_DestroyGroup(static_cast<VENC_GRP>(e->VeGroup)); r != HI_SUCCESS)
    printf("HI_MPI_VENC_DestroyGroup(%d) err 0x%x\n", e->VeGroup, r);
  e->bEncoderMade = 0;
}

namespace {

// The stream OSD of a re-created channel: its regions go, and its lines are laid out
// for the new picture size and drawn again.
void RedoEncOsd(const EncCtrl& e, uint32_t rec) {
  // A sub record follows its main record's switch and lines: for record 35 of channel 3, the
  // regions of 35 go, but target 3 is laid out and drawn.
  const EncCtrl* m = EncRecord(e.mainIdx);
  if (!m || !m->bEncOsdOn) return;
  uint32_t target, type;
  if (e.chanMode == ENC_MODE_LOCAL) {
    target = e.mainIdx;
    type = OSD_TARGET_ENC;
  } else if (e.chanMode == ENC_MODE_ZERO) {
    target = kZeroChanRecord;
    type = OSD_TARGET_ZERO;
  } else {
    return;
  }
  StopOsd(rec, 0);
  // The lock covers the layout alone and is released before the drawing call. A target without a
  // lock skips the layout.
  if (OsalMutex* lock = OsdLockOf(target, type)) {
    std::lock_guard<OsalMutex> g(*lock);
    ReConfigOsdLayout(target, type);
  }
  RenderOsdLines(target, type);
}

}  // namespace

// One hold of encLock spans stop, OSD and start, so other holders never find the channel half
// taken down. Both flags are cleared whatever the result, so the caller must go by the returned
// code.
int32_t restart_venc_chn(uint32_t rec) {
  EncCtrl* e = EncRecord(rec);
  if (!e) return -1;
  int32_t r;
  {
    std::lock_guard<OsalMutex> g(e->encLock);
    stop_venc_chn(rec);
    RedoEncOsd(*e, rec);
    r = start_venc_chn(rec);
  }
  e->bRecreate = 0;
  e->bReconfigPending = 0;
  return r;
}

int32_t StartEncRecv(uint32_t rec) {
  EncCtrl* e = EncRecord(rec);
  if (!e || !e->bValid) return HOST_CMD_BAD_CHAN;
  if (e->bRecvPic == 1) return 0;
  // Set before the restart below, because start_venc_chn starts reception only when it finds 1
  // here. For a record owned by another chip, this flag is all that changes.
  e->bRecvPic = 1;
  if (!EncOwnedHere(*e)) return 0;
  // A record whose encoder could not be made at start has nothing to start.
  if (!e->bEncoderMade) {
    printf("chan %d has no encoder\n", rec);
    e->bRecvPic = 0;
    return HOST_CMD_NOT_OPEN;
  }
  // A change made while stopped is applied by a full restart, even where the attributes could have
  // been set in place.
  if (e->bReconfigPending) {
    int32_t r = restart_venc_chn(rec);
    if (r != 0) return r;
  } else {
    std::lock_guard<OsalMutex> g(e->encLock);
    if (HI_S32 r = HI_MPI_VENC_StartRecvPic(static_cast<VENC_CHN>(e->VeChn)); r != HI_SUCCESS) {
      printf("HI_MPI_VENC_StartRecvPic err 0x%x\n", r);
      e->bRecvPic = 0;
      return r;
    }
  }
  // Sampled at the start of reception. A repeated start returns earlier, so it does not reset the
  // frame count.
  e->bWaterMark = (g_EncParam[rec].encFlags & kEncFlagWaterMark) ? 1 : 0;
  e->frameCount = 0;
  return 0;
}

int32_t StopEncRecv(uint32_t rec) {
  EncCtrl* e = EncRecord(rec);
  if (!e || !e->bValid) return HOST_CMD_BAD_CHAN;
  if (!EncOwnedHere(*e) || !e->bEncoderMade) {
    e->bRecvPic = 0;
    return 0;
  }
  if (e->bRecvPic != 1) return 0;
  std::lock_guard<OsalMutex> g(e->encLock);
  if (HI_S32 r = HI_MPI_VENC_StopRecvPic(static_cast<VENC_CHN>(e->VeChn)); r != HI_SUCCESS) {
    printf("HI_MPI_VENC_StopRecvPic vechn %d err 0x%x\n", e->VeChn, r);
    return r;
  }
  // Cleared only after the platform has stopped, so a failed stop can be repeated.
  e->bRecvPic = 0;
  return 0;
}

// Normalises p, compares, validates, stores, then applies. As p is adjusted in place, an accepted
// block comes back as stored.
int32_t SetEncoderParam(uint32_t rec, EncParam* p, int32_t force) {
  EncCtrl* e = EncRecord(rec);
  if (!e || !p) return HOST_CMD_BAD_PARAM;
  const uint32_t vt = ViType();
  // Zeroed before the comparison, so a block differing only in these two words counts as
  // unchanged.
  p->packWord12 = 0;
  p->packWord14 = 0;
  if (rec >= 32 && IsViType20To48(vt)) force = 1;
  EncParam& stored = g_EncParam[rec];
  if (!force && std::memcmp(p, &stored, sizeof *p) == 0) return 0;
  // Intervals 1 to 400 are accepted; 401 is refused with the stored block untouched.
  if (p->IFrameInterval < 1 || p->IFrameInterval > 400 ||
      (p->streamType != kStreamVideo && p->streamType != kStreamVideoAudio))
    return HOST_CMD_BAD_PARAM;
  {
    // The cap and the size class follow the input description, which video input
    // rewrites under this lock.
    std::lock_guard<OsalMutex> g(e->encLock);
    CapEncBitRate(rec, p);
    // Before the comparison, so that a 1080P request sent again finds the 720P block
    // it was stored as and changes nothing.
    if (IsViType20To48(vt) && p->resolution == ENC_RES_1080P && e->cls == 2) p->resolution = ENC_RES_720P;
  }
  // Compares the adjusted block: 8,388,608 sent again at 25 fps SD is now 6,400,000, as stored,
  // and needs no platform call.
  if (!force && std::memcmp(p, &stored, sizeof *p) == 0) {
    printf("the same param chan=%d\n", rec);
    return 0;
  }
  // Must precede the store, which overwrites the old values. The flag stays up until the channel
  // is next made.
  if (p->resolution != stored.resolution || p->bCbr != stored.bCbr) e->bRecreate = 1;
  if (stored.streamType == kStreamVideo && p->streamType == kStreamVideoAudio && e->chanMode == ENC_MODE_LOCAL)
    e->bAudioJustOn = 1;
  // The stream thread reads the stored block's stream type while a command replaces it.
  static_assert(sizeof(EncParam) % sizeof(uint32_t) == 0);
  StoreSharedWords(reinterpret_cast<uint32_t*>(&stored), p, sizeof(EncParam) / sizeof(uint32_t));

  if (EncOwnedHere(*e)) {
    if (e->chanMode == ENC_MODE_LOCAL && e->mainIdx < kLocalChanCount) {
      EncCtrl& main = encCtrl[e->mainIdx];
      // Main and sub share one audio encoder, kept as long as either stream wants audio.
      const bool audio = g_EncParam[e->mainIdx].streamType == kStreamVideoAudio ||
                         g_EncParam[e->subIdx].streamType == kStreamVideoAudio;
      if (audio && !main.bAencCreated) MakeAudioEncoder(main);
      if (!audio) main.bAencCreated = 0;
    }
    if (!e->bEncoderMade) {
      // Not made yet (start-up): the attributes are computed when it is.
      e->bParamChanged = 1;
      return 0;
    }
    {
      std::lock_guard<OsalMutex> g(e->encLock);
      VENC_CHN_ATTR_S running{};
      // The platform's current attributes are the baseline, fetched before the new ones are
      // computed.
      HI_MPI_VENC_GetChnAttr(static_cast<VENC_CHN>(e->VeChn), &running);
      if (int32_t r = GetH264eCfg(rec, &e->stChnAttr); r != 0) return r;
      const VENC_ATTR_H264_S& o = running.stAttrH264e;
      const VENC_ATTR_H264_S& n = e->stChnAttr.stAttrH264e;
      // The resolution code alone is not enough: the same D1 code gives another height after the
      // input's standard changes. The two CBR modes count as one.
      if (o.u32MaxPicWidth != n.u32MaxPicWidth || o.u32MaxPicHeight != n.u32MaxPicHeight ||
          o.u32PicWidth != n.u32PicWidth || o.u32PicHeight != n.u32PicHeight ||
          IsCbrMode(running.enRcMode) != IsCbrMode(e->stChnAttr.enRcMode) ||
          (p->resolution == ENC_RES_QCIF && e->vs == 1))
        e->bRecreate = 1;
    }
    e->bReconfigPending = 1;
    int32_t result = 0;
    // While stopped, bReconfigPending stays set for StartEncRecv to act on.
    if (e->bRecvPic) {
      if (e->bRecreate) {
        result = restart_venc_chn(rec);
      } else {
        // Changes that keep size and rate-control kind, such as an interval going from 50 to 10,
        // are made without interrupting the stream.
        std::lock_guard<OsalMutex> g(e->encLock);
        if (SetVui(rec) != 0) printf("SetVui chan=%d err\n", rec);
        result = HI_MPI_VENC_SetChnAttr(static_cast<VENC_CHN>(e->VeChn), &e->stChnAttr);
        if (result != HI_SUCCESS) printf("HI_MPI_VENC_SetChnAttr vechn %d err 0x%x\n", e->VeChn, result);
        e->bReconfigPending = 0;
      }
    }
    e->bParamChanged = 1;
    return result;
  }
  // For a relayed record on chip 0, GetH264eCfg runs for what it updates in the record; the
  // attributes are dropped.
  if (g_pDspInitPara && g_pDspInitPara->dspIdx == 0 && e->bRelay) {
    std::lock_guard<OsalMutex> g(e->encLock);
    VENC_CHN_ATTR_S a{};
    GetH264eCfg(rec, &a);
  }
  return 0;
}
