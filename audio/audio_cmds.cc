// Host commands 118 (live audio preview), 224 (level alarm) and 260 (volume).
#include "audio/audio_cmds.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "audio/ao_resample.h"
#include "audio/audio_setup.h"
#include "core/data_block.h"
#include "core/host_cmd.h"
#include "core/wire/dsp_init_para.h"
#include "platform/mpi_audio.h"
#include "platform/mpi_sys.h"
#include "vin/vi_param.h"

namespace {

// Reads a 32-bit word of the command body. A null body reads as 0, and memcpy allows a body that
// is not aligned. There is no length here, so the caller must supply at least index + 1 words.
uint32_t BodyWord(const uint8_t* pBody, uint32_t index) {
  uint32_t w = 0;
  if (pBody) std::memcpy(&w, pBody + 4 * index, sizeof w);
  return w;
}

// The AO devices are configured on the first chip only, so the other chips keep just the preview
// records.
bool IsChip0() { return g_pDspInitPara->dspIdx == 0; }

// Enables the preview of `chan` on output `o`; 0 or -1 at the first failing AO channel.
int32_t PreviewOn(uint32_t chan, uint32_t o, bool remote) {
  AoOutRecord& out = AoOutParam[o];
  AiChanRecord& ai = AiChanParam[chan];
  if (IsChip0()) {
    for (uint32_t k = 0; k < out.aoChnCnt; ++k) {
      const int32_t aoChn = out.aoChn[k];
      if (HI_S32 r = HI_MPI_AO_ClearChnBuf(out.aoDev, aoChn); r != HI_SUCCESS) {
        printf("ao clear dev:%d chan buf fail:0x%x\n", out.aoDev, r);
        return -1;
      }
      // The output's rate can differ from the channel's: 8000 Hz input on output 2 at 32000 Hz is
      // resampled with type 3.
      CheckAndConfigAoResample(out.aoDev, aoChn, ai.sampleRate, out.sampleRate);
      if (remote) {
        // A channel of another chip reaches the output through a relay decoder, one per output:
        // output 1 uses ADEC 19 + 1 = 20.
        const int32_t adec = static_cast<int32_t>(kRelayAdecFirst + o);
        const MPP_CHN_S src{HI_ID_ADEC, 0, adec}, dst{HI_ID_AO, out.aoDev, aoChn};
        if (HI_S32 r = HI_MPI_SYS_Bind(&src, &dst); r != HI_SUCCESS) {
          PrintBindErr("adec bind to ao", r, HI_ID_ADEC, 0, adec, HI_ID_AO, out.aoDev, aoChn);
          return -1;
        }
      } else if (o == 2) {
        bLocalHdmiPreview = 1;
      }
    }
  }
  // The relay record, run flag and busy state are written only after every AO channel succeeded,
  // so an early return leaves them as they were. Chips other than the first skip the loop and come
  // straight here.
  if (remote) AudioPreviewRelay[o] = PreviewRelayRec{chan, kRelayAdecFirst + o, 1};
  // One bit per output: output 2 sets 0x80 << 2 = 0x200.
  AudioRunFlags |= kRunPreviewOut0 << o;
  ai.previewOn[o] = 1;
  out.busy = 1;
  out.previewChan = static_cast<int32_t>(chan);
  return 0;
}

// Clears the records first and then undoes the route, so the preview counts as off even when an
// unbind or a buffer clear fails with -1.
int32_t PreviewOff(uint32_t chan, uint32_t o, bool remote) {
  AoOutRecord& out = AoOutParam[o];
  AudioRunFlags &= ~(kRunPreviewOut0 << o);
  out.busy = 0;
  AiChanParam[chan].previewOn[o] = 0;
  // The relay entry may by now belong to another channel previewed on this output, and then it
  // stays on.
  if (remote && AudioPreviewRelay[o].chan == chan) AudioPreviewRelay[o].on = 0;
  if (!IsChip0()) return 0;
  for (uint32_t k = 0; k < out.aoChnCnt; ++k) {
    const int32_t aoChn = out.aoChn[k];
    if (remote) {
      const int32_t adec = static_cast<int32_t>(kRelayAdecFirst + o);
      const MPP_CHN_S src{HI_ID_ADEC, 0, adec}, dst{HI_ID_AO, out.aoDev, aoChn};
      if (HI_S32 r = HI_MPI_SYS_UnBind(&src, &dst); r != HI_SUCCESS) {
        PrintBindErr("adec unbind ao", r, HI_ID_ADEC, 0, adec, HI_ID_AO, out.aoDev, aoChn);
        return -1;
      }
    } else if (o == 2) {
      // Local preview on output 2 is ended by this flag alone; its AO buffers are not cleared
      // here.
      bLocalHdmiPreview = 0;
      continue;
    }
    // Comes after the unbind, so the relay decoder can't refill the buffer once it is emptied.
    if (HI_S32 r = HI_MPI_AO_ClearChnBuf(out.aoDev, aoChn); r != HI_SUCCESS) {
      printf("HI_MPI_AO_ClearChnBuf aoDev %d aochn %d err:0x%x\n", out.aoDev, aoChn, r);
      return -1;
    }
  }
  return 0;
}

}  // namespace

int32_t HostSetAudioPreview(uint32_t chan, uint32_t* pParam, uint8_t* pBody) {
  // Word 1 of the body selects the output; word 0 is not used.
  const uint32_t o = BodyWord(pBody, 1);
  const uint32_t enable = pParam ? *pParam : 0;
  // Worked out before the log line, which prints -1 in place of records that an index out of range
  // would miss.
  const bool inRange = chan < kAiChanCount;
  printf("chan %d,HostSetAudioPreview AiDev=%d, AiChan=%d, AoDev=%d, AoChan=%d,bEnable=%d\n", chan,
         inRange ? AiChanParam[chan].aiDev : -1, inRange ? AiChanParam[chan].aiChan : -1,
         o < kAoOutCount ? AoOutParam[o].aoDev : -1, o, enable);
  if (o >= kAoOutCount) {
    printf("ao preview chn:%d is not supported!!!\n", o);
    return -1;
  }
  if (!inRange) {
    printf("HostSetAudioPreview chan %d out of range\n", chan);
    return HOST_CMD_BAD_PARAM;
  }
  // AudioLock is taken before the channel's own lock. Code that needs both must keep this order to
  // avoid a deadlock.
  std::lock_guard<OsalMutex> g(AudioLock);
  std::lock_guard<OsalMutex> c(AiChanParam[chan].lock);
  // Remote means not captured by chip 0, whichever chip runs the command.
  const bool remote = viParam[chan].ownerChip != 0;
  return enable ? PreviewOn(chan, o, remote) : PreviewOff(chan, o, remote);
}

int32_t HostSetAudioAlarmLevel(uint32_t chan, uint32_t* pParam, uint8_t* pBody) {
  printf("HostSetAudioAlarmLevel");
  if (chan >= kAlarmLevelCount) {
    printf(" chan %d has no level alarm\n", chan);
    return HOST_CMD_BAD_PARAM;
  }
  printf("\n");
  // A null parameter stores the alarm as disabled, and a null body stores threshold 0.
  AudioAlarmLevel[chan] = AudioAlarmRec{pParam ? *pParam : 0, BodyWord(pBody, 0)};
  return HOST_CMD_OK;
}

int32_t HostSetAudioVolume(uint32_t chan, uint32_t* pParam, uint8_t* pBody) {
  const uint32_t level = BodyWord(pBody, 0);
  // The channel of this command is an output index, 0 to 2, not an input channel.
  if (level > 100 || chan >= kAoOutCount) {
    printf("HostSetAudioVolume chan:%d,level:%d err!!!!\n", chan, level);
    return HOST_CMD_BAD_PARAM;
  }
  // Steps of 15 up to level 3 and of 20 above it: level 2 gives 35, level 3 gives 50 and level 4
  // gives 70.
  const uint32_t volume = level <= 2 ? 15 * level + 5 : level == 3 ? 50 : 20 * level - 10;
  AoVolumeRec& v = AoOutParam[chan].volume;
  const uint32_t open = pParam ? *pParam : 0;
  std::lock_guard<OsalMutex> g(VolumeLock);
  v.enable = 0;
  printf("HostSetAudioVolume chan:%d,open:%d,level:%d,volume:%d\n", chan, open, level, volume);
  v.enable = open;
  v.key2[0] = 1;
  v.key2[1] = volume;
  return HOST_CMD_OK;
}
