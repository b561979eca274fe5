// Host command 177: picture settings (brightness, contrast, saturation, hue,
// sharpness) of the channel's decoder chip and the channel's noise-filter level.
#include <cstdio>

#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "core/host_cmd.h"
#include "core/vi_type.h"
#include "platform/dev.h"
#include "vin/ad_requests.h"
#include "vin/vi_chip_dev.h"
#include "vin/vin_cmds.h"
#include "vin/vpss_grp.h"

namespace {

// Byte fields of the command's 8-byte body.
struct ViPicParam {
  uint8_t unused, viMode, brightness, contrast, sharpness, saturation, hue, nf;
};
static_assert(sizeof(ViPicParam) == 8);

constexpr uint32_t kMaxViMode = 3;
constexpr uint32_t kPcivDenoiseChn = 96;

// Keeps the low 8 bits, so a negative offset is stored in two's complement: -128 becomes 0x80.
uint8_t B(int32_t v) { return static_cast<uint8_t>(v & 0xFF); }

// The values for the decoder chips of every board but the CX268xx and SDI ones.
void CommonScale(const ViPicParam& v, AdPicParam* r) {
  r->brightness = B(v.brightness - 128);
  r->contrast = B(static_cast<int32_t>(v.contrast * 0.78125));
  r->saturation = v.saturation;
  r->hue = B(v.hue - 128);
  r->sharpness = B(v.sharpness - 80);
}

void CxScale(const ViPicParam& v, AdPicParam* r) {
  r->brightness = B(v.brightness * 100 / 255);
  r->contrast = B(v.contrast * 100 / 255);
  // 247 already gives 25500 / 255 = 100, so higher values are held there; 0 gives 3.
  r->saturation = B(v.saturation < 248 ? (v.saturation * 100 + 800) / 255 : 100);
  // The hue scale is inverted: 255 gives 0, and 4, the lowest value the handler passes on, gives
  // 98.
  r->hue = B((255 - v.hue) * 100 / 255);
  r->sharpness = B(v.sharpness * 100 / 15);
}

void TviHdScale(const ViPicParam& v, AdPicParam* r) {
  r->brightness = B((v.brightness - 128) / 2);
  r->contrast = B(v.contrast / 2);
  r->saturation = B(v.saturation / 2);
  r->sharpness = B(2 * v.sharpness);
  // Above 224 a larger offset is subtracted, so 255 gives 111 rather than 127.
  r->hue = B(v.hue <= 224 ? v.hue - 128 : v.hue - 144);
}

void SendPic(int fd, const AdPicParam& r) {
  AdPicParam copy = r;
  if (fd > 0) DevIoctl(fd, AD_SET_PIC_PARAM, &copy);
}

void SendNvp(uint32_t port, const ViPicParam& v) {
  // Maps 0-255 to 0-200, so 128 becomes 100; sharpness has just two levels, zero and non-zero. The
  // order matters, because the index is added to NVP_SET_BRIGHTNESS to pick the request.
  const uint32_t values[5] = {v.brightness * 200u / 255, v.contrast * 200u / 255, v.hue * 200u / 255,
                              v.saturation * 200u / 255, v.sharpness == 0 ? 20u : 100u};
  for (uint32_t i = 0; i < 5; ++i) {
    NvpValue r{port, values[i]};
    if (g_AdChip.nvpFd > 0) DevIoctl(g_AdChip.nvpFd, NVP_SET_BRIGHTNESS + i, &r);
  }
}

}  // namespace

// Bad input is refused before anything is stored or sent. For a channel served here the result is
// that of SetDenoiseLevel; failed decoder requests don't change it.
int32_t HostSetViPicParam(uint32_t chan, uint32_t*, uint8_t* pBody) {
  const DspInitPara* d = g_pDspInitPara;
  if (!pBody) {
    printf("pBuf = Null");
    return HOST_CMD_BAD_PARAM;
  }
  if (!IsViChanInRange(chan)) {
    printf("HostSetViPicParam chan %u out of range (encChanCnt %u)\n", chan, d->encChanCnt);
    return HOST_CMD_BAD_PARAM;
  }
  ViPicParam v{pBody[0], pBody[1], pBody[2], pBody[3], pBody[4], pBody[5], pBody[6], pBody[7]};
  if (v.viMode > kMaxViMode) {
    printf("invalid vi high quality,viMode %d nf %d\n", v.viMode, v.nf);
    return HOST_CMD_BAD_PARAM;
  }
  ViParam& p = viParam[chan];
  // No decoder is touched for a channel that another chip captures or that is closed: the level is
  // just recorded, and chip 0 also hands it to SetDleFrmDenoise when display 0 shows the channel
  // through PCIV channel 96.
  if (p.ownerChip != d->dspIdx || p.bClosed == 1) {
    if (d->dspIdx == 0 && p.pcivChn[0] == kPcivDenoiseChn) SetDleFrmDenoise(v.nf);
    p.nf = v.nf;
    return HOST_CMD_OK;
  }
  // The body is changed along with the copy because SetSdiPicParam reads the body, not v.
  if (v.hue < 4) v.hue = pBody[6] = 4;
  // The fallback to 1 avoids a division by zero below.
  const uint32_t per = g_AdChip.sdChansPerChip ? g_AdChip.sdChansPerChip : 1;
  const uint32_t first = g_pLocalChanRange ? g_pLocalChanRange->first : 0;
  AdPicParam r{};
  r.viMode = v.viMode;
  r.nf = v.nf;
  if (IsCascadeViType(d->viType)) {
    r.chip = B(static_cast<int32_t>(p.sdChipIdx));
    // Counted from this chip's first channel: with first 16 and 4 per chip, channel 21 is input 1.
    r.chn = B(static_cast<int32_t>((chan - first) % per));
  } else {
    r.chip = B(static_cast<int32_t>(chan / per));
    r.chn = B(static_cast<int32_t>(chan % per));
  }
  const uint32_t bt = d->boardType;
  if (bt == 22) {
    SetSdiPicParam(chan, pBody);
  } else if (bt == 27 || bt == 30) {
    // Each side gets its own request with its own scaling, while viMode and nf are carried over
    // from r.
    if (d->viType >= 31 && d->viType <= 48) {
      AdPicParam hd = r;
      hd.side = 1;
      hd.chip = B(static_cast<int32_t>(p.hdAdChip));
      hd.chn = B(static_cast<int32_t>(p.hdAdChn));
      TviHdScale(v, &hd);
      SendPic(g_AdChip.hdFd, hd);
      AdPicParam sd = r;
      sd.side = 2;
      sd.chip = B(static_cast<int32_t>(p.sdAdChip));
      sd.chn = B(static_cast<int32_t>(p.sdAdChn));
      CommonScale(v, &sd);
      // From viType 46 on, the SD side is also reached through the HD device.
      SendPic(d->viType >= 46 ? g_AdChip.hdFd : g_AdChip.sdFd, sd);
    }
    if (d->boardTypeEx == 29) SendNvp(NvpChanOf(p), v);
  } else {
    if (bt == 17 || bt == 18)
      CxScale(v, &r);
    else
      CommonScale(v, &r);
    SendPic(g_AdChip.sdFd, r);
  }
  int32_t ret = SetDenoiseLevel(chan, v.nf);
  if (ret != 0) printf("SetDenoiseLevel chan = %d,err = %#x\n", chan, ret);
  return ret;
}
