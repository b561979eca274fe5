// The unit walk of the H.264 and MPEG-4 elementary-stream demultiplexers: resync on a
// key unit, then hand on each unit when the start of the next one is found.
#pragma once

#include <cstdint>

#include "vdec/demux/es_demux.h"

struct EsWalkOps {
  // Finds a key unit from the read offset; true with its offset in *pos (the unit
  // under way is then set up: kind, scan state).
  bool (*findKey)(EsDemuxCtx* ctx, DemuxInput* in, uint32_t* pos);
  // Finds the start of the unit behind the one at the read offset, resuming at
  // ctx->scanned (which it advances); true with its offset and kind.
  bool (*findNext)(EsDemuxCtx* ctx, DemuxInput* in, uint32_t* next, int32_t* kind);
  // Fills ctx->info for the unit at the read offset (len bytes) before it is handed
  // on; returns whether it begins an access unit.
  uint32_t (*describe)(EsDemuxCtx* ctx, DemuxInput* in, uint32_t len);
  // The unit of the given kind now starts at the read offset.
  void (*begin)(EsDemuxCtx* ctx, DemuxInput* in, int32_t kind);
  bool tooLongMessage;
};

int32_t EsWalk(EsDemuxCtx* ctx, DemuxInput* in, const EsWalkOps& ops);

// Helpers of the describe step: a new frame (the running time advances by 1/30 s from
// the second frame on), and the picture information of a parsed header (size valid).
void EsCountFrame(EsDemuxCtx* ctx);
void EsTakePicture(EsDemuxCtx* ctx, const PicInfo& pic);
// The first min(len, cap) bytes of the unit at the read offset, copied out to buf.
uint32_t EsCopyHead(DemuxInput* in, uint32_t len, uint8_t* buf, uint32_t cap);
