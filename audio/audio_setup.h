// Audio set-up of this chip: the profile table, the per-channel input records, the
// three output records and the globals other audio routines share.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "core/osal/osal.h"

inline constexpr uint32_t kAiTypeCount = 15;
inline constexpr uint32_t kAiChanCount = 32;
inline constexpr uint32_t kAoOutCount = 3;
inline constexpr uint32_t kAencChnCount = 32;
inline constexpr uint32_t kAlarmLevelCount = 16;
inline constexpr uint32_t kAoBufSize = 10240;

// One audio profile: main AI device and rate, per output {AO device, first channel,
// rate}, talkback {AI device, channel, rate}, AO I2S mode (-1 unsupported) and clock.
struct AiTypeRow {
  int32_t aiDev, aiRate;
  int32_t ao[kAoOutCount][3];
  int32_t tbDev, tbChn, tbRate;
  int32_t aoMode, aoClk;
};
extern const AiTypeRow AiTypeCfg[kAiTypeCount];

struct AiChanFields {
  int32_t aiDev;
  int32_t aiChan;
  uint32_t sampleRate;
  int32_t bHaveAnalogAudio;
  int32_t aiDevAd, aiChanAd;
  uint32_t sampleRateAd;
  uint32_t chipIdx;
  int32_t bHaveExAudio;
  int32_t aiDevEx, aiChanEx;
  uint32_t sampleRateEx;
  uint32_t previewOn[kAoOutCount];
};
// Changes under `lock` once the set-up is done.
struct AiChanRecord : AiChanFields {
  OsalMutex lock;
};
extern AiChanRecord AiChanParam[kAiChanCount];

struct VolumeParamRec {
  uint32_t channels, sampleRate, samplesPerFrame, bits;
  uint8_t reserved[32];
  int16_t* pIn;
};
struct MemTabRec {
  uint32_t size, alignment;
  void* base;
};
struct AoVolumeRec {
  uint32_t enable;
  VolumeParamRec param;
  MemTabRec memTab;
  uint32_t key2[2];
  void* handle;
};

struct AoOutRecord {
  int32_t busy;
  int32_t aoDev;
  int32_t aoChn[2];
  uint32_t aoChnCnt;
  int32_t previewChan;
  uint32_t sampleRate;
  AoVolumeRec volume;
};
extern AoOutRecord AoOutParam[kAoOutCount];

// One PCM ring per output, filled by the audio thread.
struct AoRing {
  uint8_t* buf;
  uint32_t size;
  uint32_t wr, rd;
  uint32_t spare;
};
extern AoRing AoBuf[kAoOutCount];

struct AudioAlarmRec {
  uint32_t enable, threshold;
};
extern AudioAlarmRec AudioAlarmLevel[kAlarmLevelCount];

inline constexpr uint32_t kRunPreviewOut0 = 0x80;  // << output
inline constexpr uint32_t kRunTalkBackOut0 = 0x400;  // << output

extern uint32_t analogAiMask;
extern uint32_t extendAiMask;
extern uint32_t bExtendAi;
extern uint32_t aoFrameBytes;
extern uint32_t AudioRunFlags;
extern const AiTypeRow* g_pAiTypeRow;  // null until InitAudio chose a profile
extern uint32_t AencCreated[kAencChnCount];
extern OsalMutex AudioLock;
extern OsalMutex VolumeLock;

int32_t InitAi();
int32_t InitAiEx();
int32_t InitAo();
// The three rings back to unallocated (tests and a repeated set-up).
void FreeAoBuf();

// The preview of a channel captured by another chip, relayed to chip 0.
struct PreviewRelayRec {
  uint32_t chan;
  uint32_t adecChn;
  uint32_t on;
};
extern PreviewRelayRec AudioPreviewRelay[kAoOutCount];
extern uint32_t bLocalHdmiPreview;  // output 2 previews a channel of this chip
inline constexpr uint32_t kRelayAdecFirst = 19;  // relay ADEC channel of output 0
