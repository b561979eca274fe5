// PS demultiplexer (PSDEMUX): MPEG-2 program streams as the recorder's PS muxer writes
// them (every pack and PES on a multiple of 4 bytes, a stream map with the private
// descriptors before each key frame, frame marks in the last PES header byte), read
// straight from a channel's input ring. Every PES payload goes to a callback with the
// frame information gathered from the map and the headers; payloads stay in the ring,
// only a unit that wraps the ring's end is completed in the spare room behind it.
#pragma once

#include <cstdint>

#include "vdec/demux/demux_log.h"
#include "vdec/demux/demux_result.h"
#include "vdec/demux/demux_ring.h"
#include "venc/pack/priv_descriptor.h"

// Largest PES (or map) unit, its 6 header bytes included: it must fit the spare room.
inline constexpr uint32_t kPsMaxPesPacketLen = 65496;

// What the stream map said, handed to the callback with every payload.
struct PsStreamInfo {
  uint32_t streamFlags;  // bit 0 video, bit 1 audio, bit 2 private stream listed
  uint32_t videoStreamType;
  uint32_t audioStreamType;
  uint32_t privateStreamType;
  PrivDescInfo descInfo;  // the map's private descriptors
};

enum PsFrameKind : uint32_t {
  PS_KIND_VIDEO_CONT = 0,  // video PES that continues a frame
  PS_KIND_VIDEO = 1,       // video after a pack header
  PS_KIND_VIDEO_KEY = 3,   // video after a map: a key frame
  PS_KIND_AUDIO = 4,
  PS_KIND_PRIVATE = 5,     // private or other stream
};

enum PsNextKind : uint32_t {
  PS_NEXT_VIDEO = 0,
  PS_NEXT_OTHER = 1,
  PS_NEXT_UNKNOWN = 2,  // the next start code is not yet in the ring
};

// The callback's argument: one PES payload.
struct PsDemuxFrame {
  uint32_t kind;        // PsFrameKind
  uint32_t chan;
  uint32_t scr45k;      // SCR base of the last pack header without its lowest bit
  uint32_t scrambling;  // PES_scrambling_control
  uint32_t userWord;    // from the creation parameters
  uint32_t len;         // payload bytes
  uint32_t pts45k;      // PTS without its lowest bit
  uint32_t bPts;        // a PTS was present: the PES begins a frame
  uint32_t bNalEnd;     // the PES ends a NAL unit
  uint32_t bFrameEnd;   // the PES ends the frame
  uint32_t nextKind;    // PsNextKind
  const uint8_t* payload;  // in the ring (or its spare room)
  const PsStreamInfo* info;
};

// Returns 0 when the payload was taken; a negative value when it cannot be taken now
// (a full frame store): the demultiplexer stops and offers the same PES next time.
using PsDemuxCallback = int32_t (*)(const PsDemuxFrame* frame, void* user);

struct PsDemuxParam {
  uint32_t chan;
  uint32_t word;      // kept in the state
  uint32_t userWord;  // copied into every frame record
  PsDemuxCallback callback;
  void* user;
  uint32_t memSize;
  void* mem;
  DemuxLogSink log;
};

// The demultiplexer's state, laid into caller memory by PSDEMUX_Create.
struct PsDemuxState {
  uint32_t word;
  uint32_t psmCount;  // maps parsed since the last loss of sync; 0 = search a map first
  uint16_t videoId;
  uint16_t audioId;
  uint16_t privateId;
  uint16_t headerKind;  // 1 after a pack header, 3 after a map
  uint32_t inKeyFrame;  // the video frame under way began behind a map
  PsDemuxFrame frame;
  PsStreamInfo info;
  PsDemuxCallback callback;
  void* user;
  DemuxLogSink log;
};

// Memory size of the state into param->memSize; 1, or kDemuxErrNull.
int32_t PSDEMUX_GetMemSize(PsDemuxParam* param);
// Lays the state into param->mem; 1 with *handle, kDemuxErrNull (null argument or
// memory, no callback) or kDemuxErrMem (memory too small or misaligned).
int32_t PSDEMUX_Create(const PsDemuxParam* param, PsDemuxState** handle);
// The next call searches a map again; clears the pack header's private value and the
// picture size of the descriptors. 1 or kDemuxErrNull.
int32_t PSDEMUX_Reset(PsDemuxState* handle);
// Demultiplexes the waiting bytes of the ring. Returns 1 (done or waiting for data),
// kDemuxErrMem or kDemuxErrData (a map or payload refused: the map is searched
// again), kDemuxErrNull (null argument, an unusable ring or an unexpected result).
int32_t PSDEMUX_Process(DemuxInput* in, PsDemuxState* handle);

// Pieces of the process call, exposed for tests.
// Search the next accepted start code at 4-byte steps: 1 found (read offset on it),
// -1 not found (read offset where the search ended).
int32_t PSDEMUX_search_start_code(DemuxInput* in, PsDemuxState* h);
// Search the next map: 1 found (read offset on it; a pack header just before it
// parsed for its SCR), -1 not found.
int32_t PSDEMUX_search_PSM(DemuxInput* in, PsDemuxState* h);
// One unit at the read offset: its length, -1 to wait, or an error code.
int32_t PSDEMUX_parse_PES(DemuxInput* in, PsDemuxState* h);
