/*
 * Sends CX25930 requests through one helper that opens and closes the device around each of them,
 * and unpacks the answers. Three status readers, for an I2C receiver, the MV4101 and the CX25930,
 * store a channel's SDI status word in its status record, and only for channels this chip owns.
 * The CX25930 and MV4101 paths count four channels to a chip, so channel 6 is input 2 of chip 1.
 * The rate query touches no device and works from viParam and the machine variant.
 */
#include "vin/sdi_rx.h"

#include <fcntl.h>

#include <cstdio>

#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "platform/dev.h"
#include "vin/ad_norm_maps.h"
#include "vin/ad_requests.h"
#include "vin/vi_chip_dev.h"
#include "vin/vin_start.h"
#include "vin/video_std.h"

namespace {

// One request on a descriptor of its own; -1 when the device does not open, and
// `*opened` (when given) says whether it did.
int32_t CxRequest(uint32_t req, void* arg, bool* opened = nullptr) {
  int fd = DevOpen("/dev/cx259xx", O_RDWR);
  if (opened) *opened = fd >= 0;
  if (fd < 0) {
    // The test of the read wrappers compares this text exactly, without a newline.
    printf("Can't open /dev/cx259xx");
    return -1;
  }
  int r = DevIoctl(fd, req, arg);
  DevClose(fd);
  return r;
}

int32_t CxSet(uint32_t req, uint32_t chip, uint32_t arg, uint32_t value) {
  Cx25930Req r{chip, arg, value};
  return CxRequest(req, &r);
}

// A read whose value word is copied out whatever the driver answered; without the
// device the output is left as it was.
int32_t CxRead(uint32_t req, uint32_t chip, uint32_t arg, uint32_t* pValue) {
  Cx25930Req r{chip, arg, 0};
  bool opened = false;
  int32_t ret = CxRequest(req, &r, &opened);
  if (opened && pValue) *pValue = r.value;
  return ret;
}

int32_t Loopback(uint32_t req, Cx25930LoopbackReq r, const char* fail) {
  int32_t ret = CxRequest(req, &r);
  if (ret < 0) printf("%s", fail);
  return ret;
}

bool IsOwn(uint32_t chan) {
  // The bounds have to come before the index into viParam. For a channel another chip owns, the
  // status readers return without writing its record.
  return chan < kViParamCnt && chan < g_pDspInitPara->encChanCnt && viParam[chan].ownerChip == g_pDspInitPara->dspIdx;
}

// A BT1120 or CDR loopback request and its line.
int32_t PathLoopback(uint32_t code, const char* path, const char* err, uint32_t chip, uint32_t inChn, uint32_t outChn,
                     uint32_t enable) {
  // The request takes the enable flag second, ahead of the two channels.
  int32_t r = Loopback(code, {chip, enable, inChn, outChn}, err);
  if (r >= 0) {
    if (enable)
      printf("Enable %s loopback channel %d (in) to channel %d (out)\n", path, inChn, outChn);
    else
      printf("Disable %s loopback channel %d (out)\n", path, outChn);
  }
  return r;
}

}  // namespace

int32_t Cx25930ReadReg(uint32_t chip, uint32_t reg, uint32_t* pValue) { return CxRead(CX25930_READ_REG, chip, reg, pValue); }
int32_t Cx25930GetParam8(uint32_t chip, uint32_t arg, uint32_t* pValue) {
  return CxRead(CX25930_GET_PARAM8, chip, arg, pValue);
}
int32_t Cx25930SetParam2(uint32_t chip, uint32_t arg, uint32_t value) { return CxSet(CX25930_SET_PARAM2, chip, arg, value); }
int32_t Cx25930SetParam6(uint32_t chip, uint32_t arg, uint32_t value) { return CxSet(CX25930_SET_PARAM6, chip, arg, value); }
int32_t Cx25930SetParam7(uint32_t chip, uint32_t arg, uint32_t value) { return CxSet(CX25930_SET_PARAM7, chip, arg, value); }

int32_t Cx25930GetLoss(uint32_t chip, uint32_t chn, uint32_t* pLoss) {
  Cx25930Req r{chip, chn, 0};
  int32_t ret = CxRequest(CX25930_GET_LOSS, &r);
  // Inverted: a driver value of 0 becomes a loss of 1. A failed request leaves *pLoss alone, so
  // callers set it beforehand or check the return.
  if (ret == 0 && pLoss) *pLoss = r.value == 0;
  return ret;
}

int32_t Cx25930GetFormat(uint32_t chip, uint32_t chn, uint32_t* pFmt) {
  Cx25930Req r{chip, chn, 0};
  int32_t ret = CxRequest(CX25930_GET_FORMAT, &r);
  if (ret == 0 && pFmt) *pFmt = r.value;
  return ret;
}

int32_t Cx25930SetBt1120Loopback(uint32_t chip, uint32_t inChn, uint32_t outChn, uint32_t enable) {
  return PathLoopback(CX25930_SET_BT1120_LOOPBACK, "BT1120", "Failed to set video bt1120 loopback", chip, inChn, outChn,
                      enable);
}

int32_t Cx25930SetCdrLoopback(uint32_t chip, uint32_t inChn, uint32_t outChn, uint32_t enable) {
  return PathLoopback(CX25930_SET_CDR_LOOPBACK, "CDR", "Failed to set video cdr loopback", chip, inChn, outChn, enable);
}

int32_t Cx25930SetEqLoopback(uint32_t chip, uint32_t value, uint32_t mode, uint32_t enable) {
  // Here value and mode travel in the words that hold the channels in the other loopbacks.
  return Loopback(CX25930_SET_EQ_LOOPBACK, {chip, enable, value, mode}, "Failed to set video eq loopback");
}

int32_t Cx25930GetSdiAudioInfo(uint32_t chip, uint32_t chn, SdiAudioInfo* pInfo) {
  // The driver answers 24 bytes to this 16-byte request: the record is sized for it.
  Cx25930AudioAnswer a{chip, chn, 0, 0, 0, 0};
  int32_t r = CxRequest(CX25930_GET_SDI_AUDIO_INFO, &a);
  // No message here: CxRequest has already printed one when the device did not open.
  if (r == -1) return r;
  if (r != 0) {
    printf("---CX25930_GET_SDI_AUDIO_INFO error %#x\n", r);
    return r;
  }
  if (pInfo) *pInfo = {a.valid, a.sampleRate, a.sampleRateOrg, a.validMask};
  return 0;
}

int32_t Cx25930GetVs(uint32_t chan, uint32_t* pVs) {
  // Stays 0 when the format read fails, and 0 is then looked up like any code. *pVs is written
  // only on a match.
  uint32_t fmt = 0;
  Cx25930GetFormat(chan / 4, chan % 4, &fmt);
  for (const NormCode& n : Cx25930FormatMap)
    if (n.code == fmt) {
      *pVs = n.vs;
      return 0;
    }
  printf("funs %s chan=%d vformat=%d error\n", "Cx25930GetVs", chan, fmt);
  return -1;
}

void GetSdiStat_I2cRx(uint32_t chan) {
  if (!IsOwn(chan)) return;
  uint32_t idx = viParam[chan].sdChipIdx;
  if (idx >= sizeof(SdiI2cAddr)) return;
  const uint32_t first = g_pLocalChanRange ? g_pLocalChanRange->first : 0;
  // Registers run against the channel order: k is 6, 4, 2, 0 for the chip's channels 0 to 3, so
  // channel 0 reads 0x11, 0x12, 0x19 and 0x1A.
  const uint32_t k = 2 * (3 - ((chan - first) % 4));
  const uint32_t regs[4] = {0x0B + k, 0x0C + k, 0x13 + k, 0x14 + k};
  uint32_t word = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t v = 0;
    I2cReadReg(SdiI2cAddr[idx], regs[i], &v);
    // The first register lands in the top byte, the last in the bottom one.
    word |= (v & 0xFF) << (24 - 8 * i);
  }
  g_pDspInitPara->chanStatus[chan].word[chan_status::kSdiStatus] = word;
}

void GetSdiStat_Mv4101(uint32_t chan) {
  if (!IsOwn(chan)) return;
  int fd = g_AdChip.mv4101Fd[(chan / 4) % 8];
  Mv4101Status st{};
  // Channel 6 uses descriptor 1 and register 0x280.
  st.startReg = static_cast<uint16_t>(0x80 + 0x100 * (chan % 4));
  st.regCount = 1;
  // Without a descriptor, or when the request fails, 0 is stored, so no status from an earlier
  // read remains.
  uint32_t v = (fd > 0 && DevIoctl(fd, MV4101_GET_SDI_STATUS, &st) == 0) ? st.value : 0;
  g_pDspInitPara->chanStatus[chan].word[chan_status::kSdiStatus] = v;
}

void GetSdiStat_Cx25930(uint32_t chan) {
  if (!IsOwn(chan)) return;
  uint32_t v = 0;
  // Channel 6 reads register 0x50C0 of chip 1; v keeps its 0 when the device does not open.
  Cx25930ReadReg(chan / 4, 0x30C0 + 0x1000 * (chan % 4), &v);
  g_pDspInitPara->chanStatus[chan].word[chan_status::kSdiStatus] = v & 0xFFFF;
}

uint32_t GetSdiViFps(uint32_t chan) {
  const DspInitPara* d = g_pDspInitPara;
  if (chan >= kViParamCnt || chan >= d->encChanCnt) {
    printf("func %s line %d chan %d error\n", "GetSdiViFps", 1199, chan);
    return 0;
  }
  const ViParam& p = viParam[chan];
  uint32_t fps = p.capFps;
  const uint32_t vt = d->viType;
  // On these variants 1080 capture is held to 25 unless b1080pFullFps is set, and 720 to 30, so a
  // capFps of 60 becomes 25 or 30. Other variants report capFps unchanged.
  if ((vt >= 22 && vt <= 24) || (vt >= 28 && vt <= 36) || (vt >= 43 && vt <= 48)) {
    if (p.sizeClass == kClass1080 && !d->b1080pFullFps && fps > 25) fps = 25;
    if (p.sizeClass == kClass720 && fps > 30) fps = 30;
  }
  return fps;
}
