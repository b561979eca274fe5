// InitZeroEnc and the zero channel's VPSS group.
#include "venc/zero_enc.h"

#include <cstdio>

#include "core/dsp_init_para.h"
#include "core/mem_config.h"
#include "core/module_pool.h"
#include "platform/mpi_sys.h"
#include "venc/enc_ctrl.h"
#include "venc/enc_setup.h"
#include "venc/enc_thread.h"
#include "venc/enc_vi_src.h"
#include "venc/stream_fetch.h"
#include "vin/vpss_grp.h"

namespace {

// Builds the path from display 2 to two encoders and can take down and rebuild its VPSS part
// alone. Each encoder record is filled, its encoder started and then bound to its port of the one
// VPSS group. That group's number is kept only in the main record, and the binds, the crop and the
// teardown read it there. A rebuild relies on the encoder groups from the first start and on the
// slot having been returned.
constexpr int32_t kExFetchPrio = 70;
constexpr int32_t kVoFeedPrio = 75;
// Display 2's picture: at most 720 x 576; the encoders take the 704 middle columns.
constexpr uint32_t kZeroMaxW = 720, kZeroMaxH = 576;
// Centres the crop: (720 - 704) / 2 = 8 columns are dropped on each side.
constexpr HI_S32 kCropX = 8;
constexpr HI_U32 kCropW = 704;
// Port 1 feeds the main encoder, port 2 the sub encoder.
constexpr HI_S32 kMainPort = 1, kSubPort = 2;

uint32_t ZeroPicHeight() { return g_pDspInitPara->voStandard == 2 ? 576 : 480; }

// Record 64 or 68: any free encoder group, the display's standard as input.
bool FillZeroRecord(uint32_t rec, uint32_t bSub) {
  uint32_t slot = 0;
  if (int32_t r = QueModuleChan(kPoolModGroup, &slot); r != 0) {
    printf("Func: %s, line %d, QueModuleChanWithGivenNum failed s32Ret = %x\n", "InitZeroEnc", __LINE__, r);
    return false;
  }
  // The memory placement is set for this slot before the encoder is started on it.
  SetMemConfig(HI_ID_VENC, slot);
  SetMemConfig(HI_ID_GROUP, slot);
  EncCtrl& e = encCtrl[rec];
  const uint32_t vs = g_pDspInitPara->voStandard == 1 ? 1 : 2;
  uint32_t w, h, f, hd, c;
  EncStdInfo(vs, &w, &h, &f, &hd, &c);
  e.bValid = 1;
  e.VeGroup = e.VeChn = slot;
  // Both records carry the same pair of indexes, so either stream leads to the other.
  e.subIdx = kZeroSubRecord;
  e.mainIdx = kZeroChanRecord;
  e.bSub = bSub;
  e.vs = vs;
  e.cls = c;
  e.bHdInput = 0;
  e.inFps = f;
  e.inHeight = h;
  e.inWidth = kZeroMaxW;
  e.stChnAttr.enType = kVencPayloadH264;
  // Points into this same record, so a copied record would still refer to the packs of the
  // original.
  e.stStream.pstPack = e.stPacks;
  e.chanMode = ENC_MODE_ZERO;
  e.ownerChip = 0;
  return true;
}

// Needs a filled record. Template 2 gives the main stream D1 and template 1 the sub stream CIF.
bool StartZeroEncoder(uint32_t rec, uint32_t tmpl) {
  EncParam p = EncParamTemplate(tmpl);
  if (int32_t r = SetEncoderParam(rec, &p, 1); r != 0)
    printf("Func: %s, chan %d SetEncoderParam failed s32Ret = 0x%x\n", "InitZeroEnc", rec, r);
  encCtrl[rec].rtpPackMode = 0;
  if (int32_t r = start_venc_grp(rec); r != 0) {
    printf("Func: %s, line %d, start_venc_grp failed s32Ret = %x\n", "InitZeroEnc", __LINE__, r);
    return false;
  }
  return true;
}

// Both ports sit on the group kept in the main record, so zeroVpssGrp must be set before this is
// used.
MPP_CHN_S ZeroPort(HI_S32 port) {
  return {HI_ID_VPSS, static_cast<HI_S32>(encCtrl[kZeroChanRecord].zeroVpssGrp), port};
}
MPP_CHN_S EncIn(uint32_t rec) { return {HI_ID_GROUP, static_cast<HI_S32>(encCtrl[rec].VeGroup), 0}; }

HI_S32 BindZeroPort(HI_S32 port, uint32_t rec) {
  const MPP_CHN_S src = ZeroPort(port), dst = EncIn(rec);
  HI_S32 r = HI_MPI_SYS_Bind(&src, &dst);
  if (r != HI_SUCCESS) printf("Func: %s, Line %d, HI_MPI_SYS_Bind failed with %x!\n", "InitZeroEnc", __LINE__, r);
  return r;
}

// Slot 82, its memory zone, the group with the ports the encoders use, and the crop.
int32_t MakeZeroVpss(const char* func) {
  uint32_t grp = 0;
  // Asks for one fixed slot, so a rebuild succeeds only after StopVpssForZeroEnc has given it
  // back.
  if (int32_t r = QueModuleChanWithGivenNum(kPoolModVpss, kVpssZeroEncGrp, &grp); r != 0) {
    printf("Func: %s, line %d, QueModuleChanWithGivenNum failed s32Ret = %x\n", func, __LINE__, r);
    return r;
  }
  const DspInitPara* d = g_pDspInitPara;
  if (d->viType == 34 && (d->reserved[reserved_word::kChanMask] & 0xF) == 0)
    SetMemConfigWithMmzZone(HI_ID_VPSS, grp, nullptr);
  else
    SetMemConfig(HI_ID_VPSS, grp);
  // Ports 0 and 1 as the group's other users take them, and port 2 for the sub encoder.
  const VpssGrpCfg cfg = VpssDefaultCfg(0, kSubPort, kZeroMaxW, kZeroMaxH);
  // Without a group the slot is returned at once, so that a later attempt can have it.
  if (int32_t r = InitVpss(grp, &cfg); r != 0) {
    printf("%s(%d):failed with %#x!\n", func, __LINE__, r);
    DeQueModuleChan(kPoolModVpss, grp);
    return r;
  }
  // Must precede the crop call, which finds the group through this field.
  encCtrl[kZeroChanRecord].zeroVpssGrp = grp;
  if (HI_S32 r = SetZeroVpssCrop(true); r != HI_SUCCESS) {
    printf("%s(%d):failed with %#x!\n", func, __LINE__, r);
    return r;
  }
  return 0;
}

}  // namespace

// Also called by the feeder when it switches between screen frames and the no-signal picture. The
// rectangle is filled in either way; for PAL it is x 8, y 0, 704 x 576.
int32_t SetZeroVpssCrop(bool on) {
  VPSS_CROP_INFO_S c{};
  c.bEnable = on ? HI_TRUE : HI_FALSE;
  c.enCropCoordinate = 1;
  c.stCropRect = {kCropX, 0, kCropW, ZeroPicHeight()};
  return HI_MPI_VPSS_SetCropCfg(static_cast<HI_S32>(encCtrl[kZeroChanRecord].zeroVpssGrp), &c);
}

int32_t InitZeroEnc() {
  printf("--------InitZeroEnc!--------\n");
  if (!FillZeroRecord(kZeroChanRecord, 0)) return -1;
  // The threads start before the group exists. The feeder sends nothing until readyFlag is set and
  // a start command has raised bRecvPic on one of the records.
  StartEncThread(kExFetchPrio, tskExChnStream, reinterpret_cast<void*>(uintptr_t{kZeroChanRecord}));
  StartEncThread(kVoFeedPrio, tskSendVoFrmToEnc, nullptr);
  if (!StartZeroEncoder(kZeroChanRecord, 2)) return -1;
  if (MakeZeroVpss("InitZeroEnc") != 0) return -1;
  if (BindZeroPort(kMainPort, kZeroChanRecord) != HI_SUCCESS) return -1;
  // The short circuit keeps an encoder from being started on a record that got no slot.
  if (!FillZeroRecord(kZeroSubRecord, 1) || !StartZeroEncoder(kZeroSubRecord, 1)) return -1;
  if (BindZeroPort(kSubPort, kZeroSubRecord) != HI_SUCCESS) return -1;
  printf("--------ZeroEnc Init OK!--------\n");
  return 0;
}

// Leaves the encoders alone and binds to their existing groups. The feeder sends into this group
// under VoFrameMutex, so a caller must hold that lock while the group is replaced.
int32_t ResetVpssForZeroEnc() {
  if (int32_t r = MakeZeroVpss("ResetVpssForZeroEnc"); r != 0) return r;
  printf("ResetVpssForZeroEnc u32Height=%d\n", ZeroPicHeight());
  if (HI_S32 r = BindZeroPort(kMainPort, kZeroChanRecord); r != HI_SUCCESS) return r;
  return BindZeroPort(kSubPort, kZeroSubRecord);
}

// Undoes the setup in reverse and returns at the first failure, with the later steps not done.
int32_t StopVpssForZeroEnc() {
  const HI_S32 grp = static_cast<HI_S32>(encCtrl[kZeroChanRecord].zeroVpssGrp);
  // Must list the same port and record pairs as the binds made at setup.
  const struct {
    HI_S32 port;
    uint32_t rec;
  } binds[] = {{kMainPort, kZeroChanRecord}, {kSubPort, kZeroSubRecord}};
  for (const auto& b : binds) {
    const MPP_CHN_S src = ZeroPort(b.port), dst = EncIn(b.rec);
    if (HI_S32 r = HI_MPI_SYS_UnBind(&src, &dst); r != HI_SUCCESS) {
      printf("%s(%d):failed with %#x!\n", __func__, __LINE__, r);
      return r;
    }
  }
  if (HI_S32 r = HI_MPI_VPSS_StopGrp(grp); r != HI_SUCCESS) {
    printf("%s(%d):failed with %#x!\n", __func__, __LINE__, r);
    return r;
  }
  // Goes over all ports, including those never enabled, so it need not know which ones the
  // configuration turned on.
  for (HI_S32 c = 0; c < VPSS_MAX_CHN_NUM; ++c) {
    if (HI_S32 r = HI_MPI_VPSS_DisableChn(grp, c); r != HI_SUCCESS) {
      printf("%s(%d):failed with %#x!\n", __func__, __LINE__, r);
      return r;
    }
  }
  if (HI_S32 r = HI_MPI_VPSS_DestroyGrp(grp); r != HI_SUCCESS) {
    printf("%s(%d):failed with %#x!\n", __func__, __LINE__, r);
    return r;
  }
  // Comes last, so that slot 82 cannot be handed out while its group still exists.
  if (int32_t r = DeQueModuleChan(kPoolModVpss, static_cast<uint32_t>(grp)); r != 0) {
    printf("%s(%d):DeQueModuleChan failed with %#x!\n", __func__, __LINE__, r);
    return r;
  }
  return 0;
}
