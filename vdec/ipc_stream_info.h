// The description of each camera or recorded stream as the decoding side last saw
// it, one per decoder index; the stream packers read it when they make a camera
// record's pack handles.
#pragma once

#include <cstdint>

#include "vdec/demux/ipc_audio.h"
#include "vdec/demux/ipc_frame_info.h"

inline constexpr uint32_t kIpcStreamInfoCount = 99;

struct IpcStreamInfo {
  uint32_t streamKind;  // IpcStreamKind
  uint32_t width, height;  // picture size as last parsed
  uint32_t lastPsTimeMs;   // time of the last PS frame
  uint64_t videoTimeUs, audioTimeUs;
  uint16_t dateTime[7];    // of the PS descriptors: year, month, day, hour, minute, second, ms
  uint32_t lastPsTs45k;
  uint32_t frameIntervalMs;
  uint32_t mpeg4Words[4];  // cleared for MPEG-4 streams
  IpcAudioInfo audio;      // audioCodec (AudioCodecType, 0 none), frame length, rates
  uint32_t bInfoValid;
  uint32_t bCrop8;         // the decoder shows 8 lines fewer
  uint32_t refFrames;      // from the SPS; 0 means 1
  uint32_t fps;            // 1 to 60
  uint32_t bSizeChanged;   // the packers must rebuild their handles
  uint32_t bAudioChanged;
};

extern IpcStreamInfo g_IpcStreamInfo[kIpcStreamInfoCount];
