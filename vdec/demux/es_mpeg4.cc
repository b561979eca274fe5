// MPEG-4 part 2 elementary stream (mux type 128): frames at 3-byte start codes. A frame
// is the configuration headers (visual object sequence, video object, VOL) with the
// VOP behind them, or one VOP; resync on configuration.
#include "vdec/demux/es_demux.h"
#include "vdec/demux/es_demux_walk.h"
#include "vdec/demux/mpeg4_vol.h"

namespace {

constexpr uint32_t kNeed = 5;  // start code, code and one byte
constexpr uint32_t kVolProbe = 256;
constexpr uint8_t kVop = 0xB6;

bool IsConfigCode(uint8_t c) { return c == 0xB0 || c == 0xB5 || c <= 0x2F; }

int32_t VopKind(uint8_t b) {
  switch (b >> 6) {
    case 0: return ES_UNIT_I_VOP;
    case 2: return ES_UNIT_B;
    default: return ES_UNIT_P;  // P and S VOPs
  }
}

// The next 00 00 01 from `from` whose code satisfies the test; the code in *code.
template <typename Test>
bool Scan(DemuxInput* in, uint32_t from, uint32_t* pos, uint32_t* stop, Test test) {
  uint32_t i = from;
  while (in->ringAvail >= kNeed && i <= in->ringAvail - kNeed) {
    uint8_t b2 = DemuxRingAt(in, i + 2);
    if (b2 > 1) {
      i += 3;
      continue;
    }
    if (b2 == 1 && DemuxRingAt(in, i) == 0 && DemuxRingAt(in, i + 1) == 0 &&
        test(DemuxRingAt(in, i + 3), DemuxRingAt(in, i + 4))) {
      *pos = i;
      return true;
    }
    ++i;
  }
  *stop = i;
  return false;
}

bool FindKey(EsDemuxCtx* ctx, DemuxInput* in, uint32_t* pos) {
  uint32_t stop;
  if (!Scan(in, 0, pos, &stop, [](uint8_t c, uint8_t) { return IsConfigCode(c); })) return false;
  ctx->kind = ES_UNIT_KEY;
  ctx->hasVop = 0;
  return true;
}

bool FindNext(EsDemuxCtx* ctx, DemuxInput* in, uint32_t* next, int32_t* kind) {
  uint32_t stop;
  auto boundary = [&](uint8_t c, uint8_t b) {
    if (c == kVop) {
      if (!ctx->hasVop) {  // the VOP behind the configuration belongs to it
        ctx->hasVop = 1;
        return false;
      }
      *kind = VopKind(b);
      return true;
    }
    if (IsConfigCode(c) && ctx->hasVop) {
      *kind = ES_UNIT_KEY;
      return true;
    }
    return false;
  };
  uint32_t from = ctx->scanned > 3 ? ctx->scanned : 3;
  while (Scan(in, from, next, &stop, [](uint8_t c, uint8_t) { return c == kVop || IsConfigCode(c); })) {
    if (boundary(DemuxRingAt(in, *next + 3), DemuxRingAt(in, *next + 4))) {
      ctx->scanned = *next;  // a refused hand-off finds the same boundary again
      return true;
    }
    from = *next + 3;
  }
  ctx->scanned = stop;
  return false;
}

uint32_t Describe(EsDemuxCtx* ctx, DemuxInput* in, uint32_t len) {
  IpcFrameInfo& f = ctx->info;
  EsCountFrame(ctx);
  f.streamKind = IPC_STREAM_MPEG4;
  f.frameKind = static_cast<uint32_t>(ctx->kind);
  f.timeMs = ctx->time45k / 45;
  if (ctx->kind == ES_UNIT_KEY) {
    uint8_t vol[kVolProbe];
    uint32_t n = EsCopyHead(in, len, vol, sizeof(vol));
    PicInfo pic{};
    if (MPEG4_ParseVol(vol, n, &pic) == 1) EsTakePicture(ctx, pic);
  }
  return 1;
}

void Begin(EsDemuxCtx* ctx, DemuxInput*, int32_t kind) {
  ctx->kind = kind;
  ctx->hasVop = kind == ES_UNIT_KEY ? 0 : 1;
}

constexpr EsWalkOps kMpeg4Ops = {FindKey, FindNext, Describe, Begin, true};

}  // namespace

int32_t Mpeg4EsDemux(EsDemuxCtx* ctx, DemuxInput* in) { return EsWalk(ctx, in, kMpeg4Ops); }
