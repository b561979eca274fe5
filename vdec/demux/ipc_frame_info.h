// The description of a camera frame that the private and elementary-stream
// demultiplexers hand on with its bytes.
#pragma once

#include <cstdint>

#include "vdec/demux/demux_ring.h"
#include "vdec/demux/pic_info.h"

enum IpcStreamKind : uint32_t {
  IPC_STREAM_OTHER = 1,
  IPC_STREAM_H264 = 2,
  IPC_STREAM_MPEG4 = 3,
  IPC_STREAM_MJPEG = 4,
};

struct IpcFrameInfo {
  uint32_t bValid;           // a stream header (private stream) or key unit was seen
  uint32_t frameKind;        // the frame's type or unit kind
  uint32_t frameIntervalMs;  // 40 by default
  uint32_t streamKind;       // IpcStreamKind
  uint32_t jpegQ;
  uint16_t width;
  uint16_t height;
  PicInfo pic;               // the last parsed stream header
  uint32_t timeMs;           // the frame's time
  uint32_t frameCount;
  // The private stream header's words.
  uint32_t videoKind;        // k of 4,096 + k
  uint32_t word4;
  uint32_t word44;
  uint32_t pictureMode;
  uint64_t startTimeMs;
  uint32_t bFrameFlag;       // bit 5 of the frame header's flag word
};

// One frame (or elementary-stream unit) handed on: its bytes in the ring, as up to
// two pieces when it wraps the ring's end.
struct IpcFrame {
  uint32_t kind;
  uint32_t len;
  DemuxSpan data;
  uint32_t bAuStart;  // H.264: the unit begins an access unit
  const IpcFrameInfo* info;
};

// Returns 0 when the frame was taken, a negative value when it cannot be taken now (a
// full frame store): the demultiplexer stops and offers the same frame next time.
using IpcFrameCallback = int32_t (*)(const IpcFrame* frame, void* user);
