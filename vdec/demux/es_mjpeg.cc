// MJPEG in multipart parts (mux type 256): "--MOBO", a text header with the JPEG length
// as 7 ASCII digits at offset 69, the picture at offset 78, then CR LF "--MO" or four
// zero bytes.
#include <cstring>

#include "vdec/demux/es_demux.h"
#include "vdec/demux/jpeg_size.h"

namespace {

constexpr uint32_t kMinAvail = 81;
constexpr uint32_t kDigitsAt = 69;
constexpr uint32_t kDigits = 7;
constexpr uint8_t kBoundary[6] = {'-', '-', 'M', 'O', 'B', 'O'};
constexpr uint8_t kTrailer[6] = {0x0D, 0x0A, 0x2D, 0x2D, 0x4D, 0x4F};
constexpr uint8_t kJpegStart[4] = {0xFF, 0xD8, 0xFF, 0xE0};

bool Matches(const DemuxInput* in, uint32_t off, const uint8_t* what, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (DemuxRingAt(in, off + i) != what[i]) return false;
  }
  return true;
}

// The JPEG length of a part header at off (a digit whose low four bits exceed 9 counts
// as 0).
uint32_t PartLength(const DemuxInput* in, uint32_t off) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < kDigits; ++i) {
    uint32_t d = DemuxRingAt(in, off + kDigitsAt + i) & 0x0F;
    v = v * 10 + (d > 9 ? 0 : d);
  }
  return v;
}

// The next valid part; true with the read offset on its picture and its length kept.
bool MjpegFindPart(EsDemuxCtx* ctx, DemuxInput* in) {
  uint32_t pos = 0;
  for (; in->ringAvail - pos >= kMinAvail; ++pos) {
    if (!Matches(in, pos, kBoundary, sizeof(kBoundary))) continue;
    uint32_t len = PartLength(in, pos);
    // A picture that cannot fit the ring behind its part header would never arrive whole.
    if (len < kMjpegMinLen || len > kMjpegMaxLen || len >= in->ringSize - kMjpegHeaderLen) continue;
    if (!Matches(in, pos + kMjpegHeaderLen, kJpegStart, sizeof(kJpegStart))) continue;
    ctx->totalBytes += pos + kMjpegHeaderLen;
    DemuxRingSkip(in, pos + kMjpegHeaderLen);
    ctx->mjpegLen = len;
    return true;
  }
  ctx->totalBytes += pos;
  DemuxRingSkip(in, pos);
  return false;
}

// Checks and hands on the picture at the read offset: 0, 1 when the callback could not
// take it, or -3 for a bad trailer.
int32_t MjpegTakeFrame(EsDemuxCtx* ctx, DemuxInput* in) {
  const uint32_t len = ctx->mjpegLen;
  if (in->ringAvail - len >= sizeof(kTrailer) && !Matches(in, len, kTrailer, sizeof(kTrailer))) {
    static constexpr uint8_t kZeros[4] = {0, 0, 0, 0};
    if (!Matches(in, len, kZeros, sizeof(kZeros))) return -3;
  }
  IpcFrameInfo& f = ctx->info;
  uint8_t probe[kMjpegSizeProbe];
  DemuxRingCopy(in, 0, kMjpegSizeProbe, probe);
  PicInfo pic{};
  if (JPEG_GetPictureSize(probe, kMjpegSizeProbe, &pic) == 0) {
    f.width = pic.width;
    f.height = pic.height;
    f.bValid = 1;
  }
  f.streamKind = IPC_STREAM_MJPEG;
  f.frameKind = IPC_STREAM_MJPEG;
  f.timeMs = (ctx->time45k + kEsFrameTicks45k) / 45;
  IpcFrame frame{};
  frame.kind = IPC_STREAM_MJPEG;
  frame.len = len;
  frame.bAuStart = 1;
  frame.info = &f;
  DemuxRingSpans(in, 0, len, &frame.data);
  if (ctx->callback(&frame, ctx->user) < 0) return 1;
  ctx->time45k += kEsFrameTicks45k;
  ++f.frameCount;
  return 0;
}

}  // namespace

int32_t MjpegEsDemux(EsDemuxCtx* ctx, DemuxInput* in) {
  if (ctx == nullptr || ctx->callback == nullptr || !DemuxRingValid(in)) return -1;
  DemuxRingUpdateAvail(in);
  while (!in->bRestDec && in->ringAvail >= kMinAvail) {
    if (in->bNeedStreamHeader || ctx->mjpegLen == 0) {
      if (!MjpegFindPart(ctx, in)) return 0;
      in->bNeedStreamHeader = 0;
    }
    if (in->ringAvail < ctx->mjpegLen) return 0;
    int32_t r = MjpegTakeFrame(ctx, in);
    if (r == 1) return 0;
    if (r == -3) {
      DemuxLogf(ctx->log, "Mjpeg unpack is not ok!!");
    } else {
      ctx->totalBytes += ctx->mjpegLen;
      DemuxRingSkip(in, ctx->mjpegLen);
    }
    // Every picture is found anew from its part header.
    in->bNeedStreamHeader = 1;
    ctx->mjpegLen = 0;
  }
  return 0;
}
