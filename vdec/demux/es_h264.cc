// H.264 Annex B elementary stream (mux type 64): units at start codes, resync on
// a sequence parameter set.
#include "vdec/demux/es_demux.h"
#include "vdec/demux/es_demux_walk.h"
#include "vdec/demux/h264_sps.h"

namespace {

constexpr uint32_t kNeed = 5;  // start code, NAL header and one byte

// Offset of the NAL header of the unit at `off` (behind 00 00 01 or 00 00 00 01).
uint32_t HeaderAt(DemuxInput* in, uint32_t off) { return DemuxRingAt(in, off + 2) == 1 ? off + 3 : off + 4; }

// A start code with a known unit behind it, searched from `from`: 00 00 01, with the
// zero in front of it when there is one (x264 writes 3-byte start codes inside an
// access unit, so a search for 4-byte ones only would fold the IDR slice into the
// PPS unit). The offset where the search stopped goes to *stop.
bool FindUnit(DemuxInput* in, uint32_t from, uint32_t* pos, int32_t* kind, uint32_t* stop) {
  uint32_t i = from;
  while (in->ringAvail >= kNeed && i <= in->ringAvail - kNeed) {
    uint8_t b2 = DemuxRingAt(in, i + 2);
    if (b2 > 1) {
      i += 3;
      continue;
    }
    if (b2 == 1 && DemuxRingAt(in, i) == 0 && DemuxRingAt(in, i + 1) == 0) {
      int32_t k = H264EsUnitKind(DemuxRingAt(in, i + 3));
      if (k >= 0) {
        *pos = i > from && DemuxRingAt(in, i - 1) == 0 ? i - 1 : i;
        *kind = k;
        return true;
      }
    }
    ++i;
  }
  *stop = i;
  return false;
}

bool IsSlice(int32_t kind) { return kind == ES_UNIT_KEY || kind == ES_UNIT_P || kind == ES_UNIT_B; }

bool FindKey(EsDemuxCtx* ctx, DemuxInput* in, uint32_t* pos) {
  uint32_t from = 0, stop;
  int32_t kind;
  while (FindUnit(in, from, pos, &kind, &stop)) {
    if (kind == ES_UNIT_SPS) {
      ctx->kind = kind;
      ctx->lastSlice = 1;  // the SPS opens an access unit
      return true;
    }
    from = *pos + 4;
  }
  return false;
}

bool FindNext(EsDemuxCtx* ctx, DemuxInput* in, uint32_t* next, int32_t* kind) {
  uint32_t stop;
  const uint32_t header = HeaderAt(in, 0);  // search behind the unit's own start code
  if (FindUnit(in, ctx->scanned > header ? ctx->scanned : header, next, kind, &stop)) return true;
  ctx->scanned = stop;
  return false;
}

uint32_t Describe(EsDemuxCtx* ctx, DemuxInput* in, uint32_t len) {
  IpcFrameInfo& f = ctx->info;
  const bool slice = IsSlice(ctx->kind);
  const bool firstMb0 = (DemuxRingAt(in, HeaderAt(in, 0) + 1) & 0x80) != 0;  // first_mb_in_slice 0
  const bool auStart = slice ? ctx->lastSlice && firstMb0 : ctx->lastSlice;
  ctx->lastSlice = slice;
  if (auStart) EsCountFrame(ctx);
  f.streamKind = IPC_STREAM_H264;
  f.frameKind = static_cast<uint32_t>(ctx->kind);
  f.timeMs = ctx->time45k / 45;
  if (ctx->kind == ES_UNIT_SPS) {
    uint8_t sps[kSpsMaxBytes + 5];
    uint32_t n = EsCopyHead(in, len, sps, sizeof(sps));
    PicInfo pic{};
    if (H264_ParseSps(sps, n, &pic, ctx->log) == 1) EsTakePicture(ctx, pic);
  }
  return auStart;
}

void Begin(EsDemuxCtx* ctx, DemuxInput*, int32_t kind) { ctx->kind = kind; }

constexpr EsWalkOps kH264Ops = {FindKey, FindNext, Describe, Begin, false};

}  // namespace

int32_t H264EsUnitKind(uint8_t b) {
  switch (b & 0x3F) {
    case 0x27: return ES_UNIT_SPS;  // nal_ref_idc 1 or 3
    case 0x28: return ES_UNIT_PPS;
    case 0x25: return ES_UNIT_KEY;
    default: break;
  }
  switch (b) {
    case 0x21:
    case 0x41:
    case 0x61: return ES_UNIT_P;
    case 0x01: return ES_UNIT_B;
    case 0x09: return ES_UNIT_AUD;
    case 0x06: return ES_UNIT_SEI;
    default: return -1;
  }
}

int32_t H264EsDemux(EsDemuxCtx* ctx, DemuxInput* in) { return EsWalk(ctx, in, kH264Ops); }
