// Camera audio: the codec of an RTP audio stream from the configured audio type or
// the payload type, the AAC sampling frequencies, and RTP AAC (RFC 3640) to ADTS.
#pragma once

#include <cstdint>

#include "vdec/demux/demux_log.h"

enum AudioCodecType : uint32_t {
  AUDIO_CODEC_NONE = 0,
  AUDIO_CODEC_G722_1_ALT = 0x1011,
  AUDIO_CODEC_MPEG = 0x2000,
  AUDIO_CODEC_AAC = 0x2001,
  AUDIO_CODEC_G711_U = 0x7110,
  AUDIO_CODEC_G711_A = 0x7111,
  AUDIO_CODEC_G722_1 = 0x7221,
  AUDIO_CODEC_G726_32 = 0x7261,
  AUDIO_CODEC_G726_16 = 0x7262,
};

// What the start parameters and the stream information gave for the camera's audio.
struct IpcAudioConfig {
  uint32_t audioType;      // AudioCodecType from command 226, 0 = take the payload type
  uint32_t aacSampleRate;  // Hz, 0 = default
  uint32_t audioBitRate;   // bit/s, 0 = the codec's default
};

// The audio words of a camera's stream information.
struct IpcAudioInfo {
  uint32_t audioCodec;  // AudioCodecType, 0 = no decodable audio
  uint32_t audioFrameLen;  // bytes of 40 ms
  uint32_t audioSampleRate;
  uint32_t audioBitRate;
};

inline constexpr uint32_t kIpcAudioBufSize = 9600;

// Fills info for one audio RTP packet. The configured type wins while it fits the
// payload (G.722.1 needs 80 bytes, G.711 320); once it does not, cfg->audioType is
// set to 0 for good. Returns 1 when the codec is known; 0 leaves info unchanged and
// puts the unrecognised type or payload type into *unknown.
int32_t UpdateIpcAudioInfo(IpcAudioConfig* cfg, uint32_t payloadType, uint32_t payloadLen,
                           IpcAudioInfo* info, uint32_t* unknown);

// AAC sampling frequency (ISO/IEC 14496-3) for index 0 to 12, else 0.
uint32_t AacSampleRateOfIndex(uint32_t index);
// Sample rate of an AudioSpecificConfig from its first two bytes; 0 for an index above 12.
uint32_t AacSampleRate(uint8_t config0, uint8_t config1, const DemuxLogSink& log = {});

// Appends one RTP AAC access unit (one 16-bit AU header) with a 7-byte ADTS header to
// buf, which holds *fill of bufSize bytes. Returns 0 (appended, or dropped because the
// buffer would reach bufSize) or -1 (a bad AU header).
int32_t AacRtpToAdts(uint32_t chan, const uint8_t* payload, uint32_t len, uint32_t sampleRate,
                     uint8_t* buf, uint32_t bufSize, uint32_t* fill, const DemuxLogSink& log = {});
