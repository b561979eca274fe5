/*
 * Fills the input and output records from the chosen profile row and configures the AI and AO
 * devices to match. g_pDspInitPara and g_pAiTypeRow must be set before InitAi, InitAiEx or InitAo
 * runs. InitAiEx comes after InitAi, since it reads the audio flags written there and may replace
 * a channel's device. Every chip fills the output records and allocates the rings, but only chip 0
 * touches the AO hardware.
 */
#include "audio/audio_setup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/aenc_chn.h"
#include "audio/audio_ex.h"
#include "core/cascade_chan_map.h"
#include "core/wire/dsp_init_para.h"
#include "platform/mpi_audio.h"
#include "vin/vi_param.h"

namespace {
constexpr int32_t M = 0, S = 1, X = -1;  // AO I2S master, slave, not supported
}  // namespace

// In every row outputs 0 and 1 share one AO device at one rate, and output 2 has its own device at
// 32000 Hz. InitAo depends on this: it configures only the devices of outputs 0 and 2. In row 0,
// AO 4 carries outputs 0 and 1 on channels 0 and 1, and AO 5 carries output 2.
const AiTypeRow AiTypeCfg[kAiTypeCount] = {
    {0, 8000, {{4, 0, 8000}, {4, 1, 8000}, {5, 0, 32000}}, 1, 0, 8000, M, 1},
    {0, 8000, {{2, 0, 8000}, {2, 1, 8000}, {3, 0, 32000}}, 0, 0, 8000, S, 1},
    {0, 8000, {{4, 0, 8000}, {4, 1, 8000}, {5, 0, 32000}}, 0, 0, 8000, S, 0},
    {0, 8000, {{2, 0, 8000}, {2, 1, 8000}, {3, 0, 32000}}, 0, 0, 8000, M, 1},
    {0, 16000, {{4, 0, 16000}, {4, 1, 16000}, {5, 0, 32000}}, 0, 0, 16000, S, 0},
    {0, 8000, {{4, 0, 8000}, {4, 1, 8000}, {5, 0, 32000}}, 0, 0, 8000, M, 1},
    {0, 8000, {{2, 0, 8000}, {2, 1, 8000}, {3, 0, 32000}}, 1, 0, 8000, M, 1},
    {0, 16000, {{4, 0, 16000}, {4, 1, 16000}, {5, 0, 32000}}, 1, 0, 16000, M, 1},
    {0, 16000, {{2, 0, 16000}, {2, 1, 16000}, {3, 0, 32000}}, 0, 0, 16000, S, 1},
    {2, 16000, {{2, 1, 16000}, {2, 0, 16000}, {3, 0, 32000}}, 2, 0, 16000, M, 1},
    {0, 16000, {{4, 0, 16000}, {4, 1, 16000}, {5, 0, 32000}}, 0, 0, 16000, S, 0},
    {4, 16000, {{4, 1, 16000}, {4, 0, 16000}, {5, 0, 32000}}, 4, 0, 16000, M, 1},
    // No I2S set-up is known for this profile: the AO runs as slave with clock 0.
    {0, 16000, {{4, 0, 16000}, {4, 1, 16000}, {5, 0, 32000}}, 0, 0, 16000, X, 0},
    {0, 16000, {{4, 0, 16000}, {4, 1, 16000}, {5, 0, 32000}}, 1, 0, 16000, M, 1},
    {0, 16000, {{0, 0, 16000}, {0, 1, 16000}, {1, 0, 32000}}, 0, 0, 16000, S, 1},
};

AiChanRecord AiChanParam[kAiChanCount];
AoOutRecord AoOutParam[kAoOutCount];
AoRing AoBuf[kAoOutCount];
AudioAlarmRec AudioAlarmLevel[kAlarmLevelCount];
// One bit per channel, like extendAiMask. InitAi looks at the two masks only when bExtendAi is
// set.
uint32_t analogAiMask = 0xFFFFFFFF;
uint32_t extendAiMask = 0;
uint32_t bExtendAi = 0;
// Bytes of one 40 ms mono frame at the rate of output 0; InitAo sets it on chip 0 only.
uint32_t aoFrameBytes = 0;
uint32_t AudioRunFlags = 0;
const AiTypeRow* g_pAiTypeRow = nullptr;
uint32_t AencCreated[kAencChnCount];
PreviewRelayRec AudioPreviewRelay[kAoOutCount];
uint32_t bLocalHdmiPreview = 0;
OsalMutex AudioLock;
OsalMutex VolumeLock;

namespace {

constexpr HI_U32 kAiFrames = 15, kAoFrames = 30, kBitwidth16 = 1, kMono = 0;
constexpr HI_U32 kI2sMaster = 0, kI2sSlave = 1;

// The frame length follows from the rate, 40 ms each: 8000 / 25 = 320 samples, 16000 / 25 = 640.
AIO_ATTR_S AioAttr(uint32_t rate, HI_U32 mode, HI_U32 frames, HI_U32 chns, HI_U32 clk) {
  return AIO_ATTR_S{rate, kBitwidth16, mode, kMono, 1, frames, rate / 25, chns, clk};
}

// Without a local channel range, numbering starts at 0.
uint32_t ChipFirst() { return g_pLocalChanRange ? g_pLocalChanRange->first : 0; }

bool IsAdMasterViType(uint32_t v) {
  return (v >= 22 && v <= 24) || (v >= 31 && v <= 33) || (v >= 46 && v <= 48);
}

bool OwnsChan(uint32_t chan) { return viParam[chan].ownerChip == g_pDspInitPara->dspIdx; }

}  // namespace

int32_t InitAi() {
  const DspInitPara& p = *g_pDspInitPara;
  const AiTypeRow& row = *g_pAiTypeRow;
  const uint32_t first = ChipFirst();
  // Limited to the size of AiChanParam, whatever channel count the parameters carry.
  const uint32_t count = p.encChanCnt < kAiChanCount ? p.encChanCnt : kAiChanCount;
  for (uint32_t c = 0; c < count; ++c) {
    AiChanRecord& r = AiChanParam[c];
    r.aiDev = row.aiDev;
    // AI channels count from this chip's first channel: with a first channel of 4, channel 6 gets
    // AI channel 2.
    r.aiChan = static_cast<int32_t>(c - first);
    r.sampleRate = static_cast<uint32_t>(row.aiRate);
    if (p.aiType == 13) {
      // Profile 13 spreads each eight channels over two devices, four on each, in this wiring
      // order. Channel 4 goes to device 1, AI channel 3.
      static constexpr int32_t kChn13[4] = {3, 1, 0, 2};
      r.aiDev = (c % 8) < 4 ? row.aiDev : 1;
      r.aiChan = kChn13[c % 4];
    }
    // Added on top of either numbering above, so it must follow both.
    if (p.machineType == 0x7F43 || p.machineType == 0x7F47) r.aiChan += 4;
    // Comes last because it overrides the steps above: every channel then reads AI channel 3.
    if ((p.viType == 22 || p.viType == 23) && p.audioChanCnt == 1 && p.audioAdType != 4) r.aiChan = 3;
    // Keeps the analog source apart, because InitAiEx may overwrite aiDev, aiChan and sampleRate.
    r.aiDevAd = r.aiDev;
    r.aiChanAd = r.aiChan;
    r.sampleRateAd = r.sampleRate;
    r.bHaveAnalogAudio = 1;
    r.bHaveExAudio = 0;
    r.chipIdx = GetChipOfChan(c);
    // Without extended audio, the defaults above stand and each channel counts as analog only.
    if (bExtendAi) {
      r.bHaveAnalogAudio = static_cast<int32_t>((analogAiMask >> c) & 1);
      r.bHaveExAudio = static_cast<int32_t>((extendAiMask >> c) & 1);
    }
    printf("chan=%d aiDev=%d aiChan=%d bHaveAnalogAudio = %d bHaveExAudio=%d\n", c, r.aiDev, r.aiChan,
           r.bHaveAnalogAudio, r.bHaveExAudio);
  }
  ConfigAdSampleRate(static_cast<uint32_t>(row.aiRate));
  const uint32_t rate = static_cast<uint32_t>(row.aiRate);
  // The AI is normally the I2S slave, with the clock coming from outside. Profile 13 has four
  // channels per device, the others 16.
  AIO_ATTR_S a = AioAttr(rate, kI2sSlave, kAiFrames, p.aiType == 13 ? 4 : 16, 1);
  // Here the AI supplies the clock itself and has only two channels.
  if (IsAdMasterViType(p.viType) && p.audioAdType == 4) {
    a.enWorkmode = kI2sMaster;
    a.u32ChnCnt = 2;
  }
  ConfigAiDev(row.aiDev, &a);
  // Device 1 was given to the second four channels of profile 13 above, so it needs the same
  // attributes.
  if (p.aiType == 13 && p.dspIdx != 0) ConfigAiDev(1, &a);
  return 0;
}

int32_t InitAiEx() {
  const DspInitPara& p = *g_pDspInitPara;
  if (p.boardType != 26 || p.viType != 23) return 0;
  const uint32_t first = ChipFirst();
  const uint32_t count = p.encChanCnt < kAiChanCount ? p.encChanCnt : kAiChanCount;
  for (uint32_t c = 0; c < count; ++c) {
    if (!OwnsChan(c)) continue;
    AiChanRecord& r = AiChanParam[c];
    const uint32_t n = c - first;
    // The first four channels of the chip use device 1 and the rest device 3: n = 6 gives device
    // 3, channel 2.
    r.aiDevEx = n < 4 ? 1 : 3;
    r.aiChanEx = static_cast<int32_t>(n & 3);
    r.sampleRateEx = static_cast<uint32_t>(g_pAiTypeRow->aiRate);
    printf("chan=%d aiDevEx=%d aiChanEx = %d\n", c, r.aiDevEx, r.aiChanEx);
    // Only a channel without analog audio switches to the extended source. With both present, the
    // analog one stays active.
    if (r.bHaveExAudio == 1 && r.bHaveAnalogAudio == 0) {
      printf("chan=%d no ad audio,but have extend audio\n", c);
      r.aiDev = r.aiDevEx;
      r.aiChan = r.aiChanEx;
      r.sampleRate = r.sampleRateEx;
    }
  }
  for (uint32_t group = 0; group < 2; ++group) {
    // Four mask bits belong to each group, and a group with none set has its device left alone. A
    // mask of 0x30 configures group 1 only.
    if (!((extendAiMask >> (4 * group)) & 0xF)) continue;
    const AiChanRecord& r = AiChanParam[4 * group];
    AIO_ATTR_S a = AioAttr(r.sampleRateEx, kI2sSlave, kAiFrames, 4, 1);
    ConfigAiDev(r.aiDevEx, &a);
  }
  return 0;
}

namespace {

// One AO device with its channels 0 and 1; false after the first failure.
bool ConfigAoDev(int32_t dev, const AIO_ATTR_S& a, bool hdmi) {
  if (HI_S32 r = HI_MPI_AO_SetPubAttr(dev, &a); r != HI_SUCCESS) {
    // The hdmi argument changes only the wording of the log lines.
    printf(hdmi ? "set hdmi ao %d attr err:0x%x\n" : "set ao %d attr err:0x%x\n", dev, r);
    return false;
  }
  if (HI_S32 r = HI_MPI_AO_Enable(dev); r != HI_SUCCESS) {
    printf(hdmi ? "enable hdmi ao dev %d err:0x%x\n" : "enable ao dev %d err:0x%x\n", dev, r);
    return false;
  }
  for (AO_CHN c = 0; c < 2; ++c) {
    if (HI_S32 r = HI_MPI_AO_EnableChn(dev, c); r != HI_SUCCESS) {
      printf(hdmi ? "enable hdmin ao chn %d err:0x%x\n" : "enable ao chn %d err:0x%x\n", c, r);
      return false;
    }
  }
  return true;
}

void AllocAoBuf() {
  for (AoRing& b : AoBuf) {
    // A ring that exists is kept with its positions, so a repeated set-up does not leak it.
    if (b.buf) continue;
    // aligned_alloc wants a size that is a multiple of the alignment: 10240 is 80 * 128.
    b.buf = static_cast<uint8_t*>(std::aligned_alloc(128, kAoBufSize));
    if (!b.buf) {
      printf("not enough mem for AoBuf");
      // The ring stays without a buffer and InitAo still returns 0, so users of a ring must check
      // buf.
      continue;
    }
    b.size = kAoBufSize;
    b.wr = b.rd = 0;
  }
}

}  // namespace

int32_t InitAo() {
  const DspInitPara& p = *g_pDspInitPara;
  const AiTypeRow& row = *g_pAiTypeRow;
  for (uint32_t o = 0; o < kAoOutCount; ++o) {
    AoOutRecord& out = AoOutParam[o];
    // Output 2 plays on two AO channels, numbered upwards from the one in the row.
    out.aoChnCnt = o == 2 ? 2 : 1;
    out.aoDev = row.ao[o][0];
    out.sampleRate = static_cast<uint32_t>(row.ao[o][2]);
    for (uint32_t k = 0; k < out.aoChnCnt; ++k) {
      out.aoChn[k] = row.ao[o][1] + static_cast<int32_t>(k);
      printf("aoChan=%d aoDev=%d aoTrack=%d aoTrackCnt=%d aoTrack=%d\n", o, out.aoDev, out.aoChn[k], out.aoChnCnt, k);
    }
  }
  if (p.dspIdx == 0) {
    if (row.aoMode < 0) printf("---aitype %d not support\n", p.aiType);
    // A profile without a known mode runs as slave, since -1 is no valid work mode.
    const HI_U32 mode = row.aoMode < 0 ? kI2sSlave : static_cast<HI_U32>(row.aoMode);
    const HI_U32 clk = static_cast<HI_U32>(row.aoClk);
    // Two bytes per 16-bit sample: 8000 / 25 * 2 = 640.
    aoFrameBytes = AoOutParam[0].sampleRate / 25 * 2;
    // Also serves output 1, which shares this device; ConfigAoDev enables both of its channels.
    if (!ConfigAoDev(AoOutParam[0].aoDev, AioAttr(AoOutParam[0].sampleRate, mode, kAoFrames, 2, clk), false))
      return -1;
    // The HDMI device is the I2S master in every profile, whatever the row's mode.
    if (!ConfigAoDev(AoOutParam[2].aoDev, AioAttr(AoOutParam[2].sampleRate, kI2sMaster, kAoFrames, 2, clk), true))
      return -1;
  }
  AllocAoBuf();
  return 0;
}

void FreeAoBuf() {
  for (AoRing& b : AoBuf) {
    std::free(b.buf);
    // Clearing the whole record leaves buf null, which is what makes AllocAoBuf allocate again. A
    // second call is harmless, since free accepts null.
    b = AoRing{};
  }
}
