// The unit walk that the H.264 and MPEG-4 elementary-stream demultiplexers share.
#include "vdec/demux/es_demux_walk.h"

namespace {

constexpr uint32_t kKeepBehind = 8;  // bytes kept unsearched: a start code may straddle

// Hands the unit at the read offset (len bytes) to the callback; false when it was not
// taken.
bool Deliver(EsDemuxCtx* ctx, DemuxInput* in, uint32_t len, uint32_t auStart) {
  IpcFrame f{};
  f.kind = static_cast<uint32_t>(ctx->kind);
  f.len = len;
  f.bAuStart = auStart;
  f.info = &ctx->info;
  DemuxRingSpans(in, 0, len, &f.data);
  return ctx->callback(&f, ctx->user) >= 0;
}

void Pass(EsDemuxCtx* ctx, DemuxInput* in, uint32_t n) {
  ctx->totalBytes += n;
  DemuxRingSkip(in, n);
}

}  // namespace

void EsCountFrame(EsDemuxCtx* ctx) {
  if (ctx->info.frameCount != 0) ctx->time45k += kEsFrameTicks45k;
  ++ctx->info.frameCount;
}

void EsTakePicture(EsDemuxCtx* ctx, const PicInfo& pic) {
  ctx->info.pic = pic;
  ctx->info.width = pic.width;
  ctx->info.height = pic.height;
  ctx->info.bValid = 1;
}

uint32_t EsCopyHead(DemuxInput* in, uint32_t len, uint8_t* buf, uint32_t cap) {
  uint32_t n = len < cap ? len : cap;
  DemuxRingCopy(in, 0, n, buf);
  return n;
}

int32_t EsWalk(EsDemuxCtx* ctx, DemuxInput* in, const EsWalkOps& ops) {
  if (ctx == nullptr || ctx->callback == nullptr || !DemuxRingValid(in)) return -1;
  DemuxRingUpdateAvail(in);
  while (!in->bRestDec && in->ringAvail != 0) {
    if (in->bNeedStreamHeader) {
      uint32_t pos;
      if (!ops.findKey(ctx, in, &pos)) {
        uint32_t keep = in->ringAvail < kKeepBehind ? in->ringAvail : kKeepBehind;
        Pass(ctx, in, in->ringAvail - keep);
        return 0;
      }
      Pass(ctx, in, pos);
      in->bNeedStreamHeader = 0;
      ctx->scanned = 0;
    }
    uint32_t next;
    int32_t kind;
    const bool found = ops.findNext(ctx, in, &next, &kind);
    const uint32_t unitLen = found ? next : in->ringAvail;
    // A unit that could never end inside the ring (the host cannot write past our read
    // offset) is refused like an over-long one.
    const uint32_t limit = in->ringSize - 1 < kEsMaxUnitLen ? in->ringSize - 1 : kEsMaxUnitLen;
    if (unitLen >= limit) {
      if (ops.tooLongMessage) DemuxLogf(ctx->log, "error: len=%d\n", static_cast<int>(unitLen));
      in->bNeedStreamHeader = 1;
      Pass(ctx, in, found ? next : unitLen - kKeepBehind);
      continue;
    }
    if (!found) return 0;
    const EsDemuxCtx before = *ctx;  // a refused unit is described again next time
    uint32_t auStart = ops.describe(ctx, in, unitLen);
    if (!Deliver(ctx, in, unitLen, auStart)) {
      *ctx = before;
      return 0;
    }
    Pass(ctx, in, unitLen);
    ops.begin(ctx, in, kind);
    ctx->scanned = 0;
  }
  return 0;
}
