// Host commands of the encoders: start, stop, parameters, IDR requests and the RTP
// pack mode of the local channels and the zero channel.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/dsp_init_para.h"
#include "core/host_cmd.h"
#include "core/vi_type.h"
#include "venc/enc_ctrl.h"
#include "venc/enc_setup.h"
#include "venc/venc_cmds.h"
#include "vin/vi_param.h"
#include "vin/vpss_double.h"

namespace {

// Off is not an error: the zero-channel commands then answer 0 and leave their records alone.
bool ZeroEncOn() { return g_pDspInitPara && g_pDspInitPara->bSupportZeroEncode; }

// Record 64 is the first chip's; further chips of a cascade ignore its commands.
bool ZeroChipGuard() { return IsCascadeViType(g_pDspInitPara->viType) && g_pDspInitPara->dspIdx != 0; }

// The body is used both ways and must hold a whole EncParam. It is copied into a local block
// first, since a byte pointer need not be aligned for the struct. Afterwards the block stored for
// the record is copied back, also when the setting failed, so the host sees what was really kept,
// such as a bit rate that was capped.
int32_t SetParam(uint32_t rec, uint8_t* pBody) {
  if (!pBody) return HOST_CMD_BAD_PARAM;
  EncParam p;
  std::memcpy(&p, pBody, sizeof p);
  const int32_t r = SetEncoderParam(rec, &p, 0);
  std::memcpy(pBody, &g_EncParam[rec], sizeof p);
  return r;
}

// A record that is out of range, not filled, encoded on another chip or without an encoder answers
// 0, so the host sees an error only when the platform call itself fails.
int32_t RequestIdr(uint32_t rec) {
  EncCtrl* e = EncRecord(rec);
  if (!e || !e->bValid || !EncOwnedHere(*e) || !e->bEncoderMade) return 0;
  std::lock_guard<OsalMutex> g(e->encLock);
  if (HI_S32 r = HI_MPI_VENC_RequestIDR(static_cast<VENC_CHN>(e->VeChn)); r != HI_SUCCESS) {
    printf("HI_MPI_VENC_RequestIDR vechn %d err 0x%x\n", e->VeChn, r);
    return r;
  }
  return 0;
}

// `chan` is range-checked and decides the ownership, while `rec` receives the mode. This works for
// sub streams because a channel's two records are filled with the same owner chip.
int32_t SetPackMode(uint32_t chan, uint32_t rec, uint32_t* pParam) {
  if (chan >= g_pDspInitPara->encChanCnt || chan >= kLocalChanCount) {
    printf("func %s line %d chan =%d error\n", __func__, __LINE__, chan);
    return -1;
  }
  EncCtrl& e = encCtrl[rec];
  // Ownership is tested before the mode, so a chip that does not encode the channel answers 0 even
  // for a mode it would refuse.
  if (!EncOwnedHere(encCtrl[chan])) return 0;
  // A missing parameter selects mode 0; 0 to 2 are accepted and 3 upwards is refused.
  const uint32_t mode = pParam ? *pParam : 0;
  if (mode >= 3) {
    printf("func %s line %d chan =%d rtpPackMode=%d error\n", __func__, __LINE__, chan, mode);
    return -1;
  }
  std::lock_guard<OsalMutex> g(e.encLock);
  e.rtpPackMode = mode;
  return 0;
}

// A channel with a second VPSS group re-plans its groups after its encoders change.
void ReplanDoubleVpss(uint32_t chan) {
  if (chan < kLocalChanCount && chan < kViParamCnt && viParam[chan].bDoubleVpss) ReconfigDoubleVpss(chan);
}

// A parameter change re-plans only while the record's encoder receives pictures.
int32_t SetParamAndReplan(uint32_t chan, uint32_t rec, uint8_t* pBody) {
  // The re-plan follows the parameter change and does not depend on its result, which is only
  // handed back to the host.
  const int32_t r = SetParam(rec, pBody);
  if (chan < kLocalChanCount && encCtrl[rec].bRecvPic) ReplanDoubleVpss(chan);
  return r;
}

}  // namespace

// The groups are re-planned even when the start failed; the host still gets the start's own
// result.
int32_t HostEncStart(uint32_t chan, uint32_t*, uint8_t*) {
  const int32_t r = StartEncRecv(chan);
  ReplanDoubleVpss(chan);
  return r;
}
int32_t HostEncStop(uint32_t chan, uint32_t*, uint8_t*) {
  StopEncRecv(chan);
  ReplanDoubleVpss(chan);
  return 0;
}
int32_t HostSubEncStart(uint32_t chan, uint32_t*, uint8_t*) {
  // The record number is offset but the re-plan takes the plain channel: sub channel 3 starts
  // record 35 and re-plans channel 3.
  const int32_t r = StartEncRecv(chan + kSubRecordOffset);
  ReplanDoubleVpss(chan);
  return r;
}
int32_t HostSubEncStop(uint32_t chan, uint32_t*, uint8_t*) {
  StopEncRecv(chan + kSubRecordOffset);
  ReplanDoubleVpss(chan);
  return 0;
}
int32_t HostEncSetParam(uint32_t chan, uint32_t*, uint8_t* pBody) { return SetParamAndReplan(chan, chan, pBody); }
int32_t HostSubEncSetParam(uint32_t chan, uint32_t*, uint8_t* pBody) {
  return SetParamAndReplan(chan, chan + kSubRecordOffset, pBody);
}
int32_t HostEncRequestIdr(uint32_t chan, uint32_t*, uint8_t*) { return RequestIdr(chan); }
int32_t HostSubEncRequestIdr(uint32_t chan, uint32_t*, uint8_t*) { return RequestIdr(chan + kSubRecordOffset); }

int32_t HostZeroEncStart(uint32_t, uint32_t*, uint8_t*) {
  if (ZeroChipGuard() || !ZeroEncOn()) return 0;
  return StartEncRecv(kZeroChanRecord);
}
int32_t HostZeroEncStop(uint32_t, uint32_t*, uint8_t*) {
  if (!ZeroChipGuard() && ZeroEncOn()) StopEncRecv(kZeroChanRecord);
  return 0;
}
int32_t HostSubZeroEncStart(uint32_t, uint32_t*, uint8_t*) { return ZeroEncOn() ? StartEncRecv(kZeroSubRecord) : 0; }
int32_t HostSubZeroEncStop(uint32_t, uint32_t*, uint8_t*) {
  if (ZeroEncOn()) StopEncRecv(kZeroSubRecord);
  return 0;
}
int32_t HostZeroEncRequestIdr(uint32_t, uint32_t*, uint8_t*) { return ZeroEncOn() ? RequestIdr(kZeroChanRecord) : 0; }
int32_t HostSubZeroEncRequestIdr(uint32_t, uint32_t*, uint8_t*) { return ZeroEncOn() ? RequestIdr(kZeroSubRecord) : 0; }

int32_t HostZeroEncSetParam(uint32_t, uint32_t*, uint8_t* pBody) {
  if (!ZeroEncOn()) return 0;
  const int32_t r = SetParam(kZeroChanRecord, pBody);
  if (r != 0) printf("err!file:%s line:%d\n", "enc", __LINE__);
  return r;
}
int32_t HostSubZeroEncSetParam(uint32_t, uint32_t*, uint8_t* pBody) {
  if (!ZeroEncOn()) return 0;
  const int32_t r = SetParam(kZeroSubRecord, pBody);
  if (r != 0) printf("err!file:%s line:%d\n", "enc", __LINE__);
  return r;
}

int32_t HostSetRtpStremPackMode(uint32_t chan, uint32_t* pParam, uint8_t*) { return SetPackMode(chan, chan, pParam); }
int32_t HostSetSubRtpStremPackMode(uint32_t chan, uint32_t* pParam, uint8_t*) {
  // The 0 is only a placeholder that keeps the array index in range: SetPackMode refuses such a
  // channel before it uses the record.
  return SetPackMode(chan, chan < kLocalChanCount ? encCtrl[chan].subIdx : 0, pParam);
}
