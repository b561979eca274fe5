// Private stream demultiplexer (ZEVDemux): the camera maker's format of mux type 1,
// a 48-byte stream header, then frames behind 20-byte frame headers, read from the
// camera's input ring. It resynchronises on the next stream header whenever a header
// is invalid; frames go to a callback with their bytes left in the ring.
#pragma once

#include <cstdint>

#include "vdec/demux/demux_log.h"
#include "vdec/demux/demux_ring.h"
#include "vdec/demux/ipc_frame_info.h"
#include "vdec/demux/zev_header.h"

struct ZevDemuxCtx {
  IpcFrameInfo info;
  IpcFrameCallback callback;
  void* user;
  uint64_t skippedBytes;  // bytes passed over while searching a stream header
  DemuxLogSink log;
};

// Runs until the ring runs short or the callback cannot take a frame. A new input
// state starts with bNeedStreamHeader set. Returns 0, or -1 for a null argument or
// an unusable ring.
int32_t ZEVDemux(ZevDemuxCtx* ctx, DemuxInput* in);
