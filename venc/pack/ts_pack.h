// TSPACK: one encoded video or audio frame into 188-byte MPEG-2 transport stream
// packets, with a PAT and a PMT in front of every key frame.
//
// GetMemSize, Create into caller memory, Process; it allocates nothing and keeps the
// continuity counters of its four PIDs between calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "venc/pack/pack_result.h"

inline constexpr uint32_t kTsPacketSize = 188;
inline constexpr uint32_t kTsMaxPesSize = 8088;  // header included
inline constexpr uint16_t kTsPatPid = 0x0000;
inline constexpr uint16_t kTsPmtPid = 0x0020;
inline constexpr uint16_t kTsVideoPid = 0x0021;  // also the PCR PID
inline constexpr uint16_t kTsAudioPid = 0x0022;

enum TsStreamKind : uint8_t {
  TS_KIND_VIDEO = 1,
  TS_KIND_VIDEO_AUDIO = 3,
};

struct TsPackParam {
  uint8_t streamKind;  // TsStreamKind: bit 0 video, bit 1 audio
  uint8_t audioStreamType;
  uint8_t videoStreamType;
  uint8_t format;  // 0 transport stream; 1 (program stream) is not served
  uint32_t outBufSize;
  uint32_t handleSize;  // written by TSPACK_GetMemSize
  void* handleMem;
};

// The handle (24 bytes of caller memory).
struct TsPackHandle {
  uint16_t pmtPid, pcrPid, audioPid, videoPid;
  uint8_t videoId, audioId;
  uint8_t videoStreamType, audioStreamType, streamKind, format;
  uint8_t videoCc, audioCc;  // continuity counters, 4 bits
  uint8_t patCc, pmtCc;      // the tables count per PID like every other PID
  uint8_t tableVersion;      // version_number of PAT and PMT; the tables never change
  uint8_t spare;
  uint32_t outBufSize;
};
inline constexpr uint32_t kTsPackHandleSize = 24;
static_assert(sizeof(TsPackHandle) == kTsPackHandleSize);

enum TsFrameKind : uint32_t {
  TS_FRAME_AUDIO = 0,
  TS_FRAME_VIDEO = 1,
};

struct TsPackFrame {
  uint32_t kind;  // TsFrameKind
  uint32_t pcr45k;
  uint32_t pts45k;
  const uint8_t* data;
  uint32_t dataLen;
  uint32_t keyFrame;
  uint8_t* out;
  uint32_t outLen;  // written: a multiple of 188
  uint32_t outSize;
};

// One run of a frame's bytes. An encoded frame comes as packs, each in one or two
// pieces (two where it wraps around the end of the encoder's stream buffer).
struct TsPackPiece {
  const uint8_t* data;
  uint32_t len;
};

int32_t TSPACK_GetMemSize(TsPackParam* param);
int32_t TSPACK_Create(TsPackParam* param, TsPackHandle** handle);
int32_t TSPACK_Process(TsPackHandle* handle, TsPackFrame* frame);
// TSPACK_Process of the frame whose bytes are the pieces one after another (frame->data
// and dataLen are not read): the packets that the pieces gathered into one run give,
// copied once, straight from the pieces into the packets.
int32_t TSPACK_ProcessPieces(TsPackHandle* handle, TsPackFrame* frame, const TsPackPiece* pieces,
                             uint32_t count);
