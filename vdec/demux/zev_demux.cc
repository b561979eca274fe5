/*
 * Cuts a ring buffer of stream headers and frames into single frames and hands each one to the
 * context's callback. ZEVDemux alternates between two states held in bNeedStreamHeader: searching
 * for a stream header, and reading frame headers one after another. A check that fails on a frame
 * sends it back to the search without consuming the frame. Stream headers and key frames update
 * ctx->info, which is shared by all frames and passed along with each.
 */
#include "vdec/demux/zev_demux.h"

#include "core/wire/le.h"
#include "vdec/demux/h264_sps.h"

namespace {

constexpr uint32_t kSync = 1;
constexpr uint32_t kLookAhead = 68;  // a stream header and a frame header

// Looks for the next stream header from the read offset, byte by byte (frame lengths
// need not keep headers on 4-byte positions); true with the read offset on it.
bool FindStreamHeader(ZevDemuxCtx* ctx, DemuxInput* in) {
  uint32_t pos = 0;
  bool found = false;
  // The last kZevStreamHeaderLen bytes are not searched and stay in the ring, so a header that has
  // only partly arrived is found on a later call.
  for (; in->ringAvail - pos > kZevStreamHeaderLen; ++pos) {
    if (DemuxRingAt(in, pos) == kSync && DemuxRingAt(in, pos + 1) == 0 &&
        DemuxRingAt(in, pos + 2) == 0 && DemuxRingAt(in, pos + 3) == 0) {
      found = true;
      break;
    }
  }
  ctx->skippedBytes += pos;
  DemuxRingSkip(in, pos);
  return found;
}

void TakeStreamHeader(ZevDemuxCtx* ctx, const uint8_t* h) {
  IpcFrameInfo& f = ctx->info;
  const uint32_t format = wire::RdLe32(h + kZevShFormat);
  // Rate and video kind are stored with 4096 added: a stored 4121 is rate 25 and gives an interval
  // of 40 ms. Rate 0 gives 1000 ms, which also avoids a division by zero.
  const uint32_t rate = wire::RdLe32(h + kZevShFrameRate) - 4096;
  const uint32_t start = wire::RdLe32(h + kZevShStartTime);
  f.bValid = 1;
  f.videoKind = wire::RdLe32(h + kZevShVideoKind) - 4096;
  f.word4 = wire::RdLe32(h + kZevShWord4);
  f.word44 = wire::RdLe32(h + kZevShWord44);
  f.pictureMode = wire::RdLe32(h + kZevShPictureMode);
  // The low 6 bits count 64ths of a second, the rest whole seconds: 672 is 10 seconds and 32/64,
  // so 10500 ms.
  f.startTimeMs = static_cast<uint64_t>(start >> 6) * 1000 + (((start & 63) * 1000) >> 6);
  f.width = wire::RdLe16(h + kZevShWidth);
  f.height = wire::RdLe16(h + kZevShHeight);
  if (format == 4096) f.frameIntervalMs = rate == 0 ? 1000 : 1000 / rate;
}

// Kind of a key frame's data, and the picture information of an H.264 SPS in it.
void ExamineKeyFrame(ZevDemuxCtx* ctx, DemuxInput* in, uint32_t len) {
  IpcFrameInfo& f = ctx->info;
  auto at = [&](uint32_t i) { return DemuxRingAt(in, kZevFrameHeaderLen + i); };
  if (len >= 4 && at(0) == 0 && at(1) == 0 && at(2) == 0 && at(3) == 1) {
    f.streamKind = IPC_STREAM_H264;
    // The three-byte pattern also matches inside a four-byte start code, one byte later. Only the
    // first SPS is tried.
    for (uint32_t i = 0; i + 4 < len; ++i) {
      if (at(i) != 0 || at(i + 1) != 0 || at(i + 2) != 1 || (at(i + 3) & 0x1F) != 7) continue;
      uint8_t sps[kSpsMaxBytes + 4];
      uint32_t n = len - i < sizeof(sps) ? len - i : sizeof(sps);
      DemuxRingCopy(in, kZevFrameHeaderLen + i, n, sps);
      PicInfo pic{};
      // If parsing fails, the picture information from an earlier key frame stays.
      if (H264_ParseSps(sps, n, &pic, ctx->log) == 1) f.pic = pic;
      break;
    }
  } else if (len >= 3 && at(0) == 0 && at(1) == 0 && at(2) == 1) {
    f.streamKind = IPC_STREAM_MPEG4;
  } else {
    f.streamKind = IPC_STREAM_OTHER;
  }
}

}  // namespace

int32_t ZEVDemux(ZevDemuxCtx* ctx, DemuxInput* in) {
  if (ctx == nullptr || ctx->callback == nullptr || !DemuxRingValid(in)) return -1;
  DemuxRingUpdateAvail(in);
  while (!in->bRestDec) {
    uint8_t h[kZevStreamHeaderLen];
    if (in->bNeedStreamHeader) {
      if (!FindStreamHeader(ctx, in)) return 0;
      DemuxRingCopy(in, 0, kZevStreamHeaderLen, h);
      if (!CheckZevStreamHeader(h)) {
        // Stepping over the sync word is what moves the search on; otherwise it would find the
        // same rejected header again.
        ctx->skippedBytes += 4;
        DemuxRingSkip(in, 4);
        continue;
      }
      TakeStreamHeader(ctx, h);
      DemuxRingSkip(in, kZevStreamHeaderLen);
      in->bNeedStreamHeader = 0;
    }
    if (in->ringAvail <= kZevFrameHeaderLen) return 0;
    DemuxRingCopy(in, 0, kZevFrameHeaderLen, h);
    if (!CheckZevFrameHeader(h)) {
      // Nothing is skipped, so a stream header standing at this very position is found at once.
      in->bNeedStreamHeader = 1;
      continue;
    }
    const uint32_t type = wire::RdLe16(h + kZevFhType);
    const uint32_t len = wire::RdLe32(h + kZevFhLength);
    const uint32_t whole = kZevFrameHeaderLen + len;
    if (whole >= in->ringSize) {  // it could never arrive whole: look for a stream header
      in->bNeedStreamHeader = 1;
      continue;
    }
    // The frame header stays unconsumed and is read again on the next call.
    if (in->ringAvail < whole) return 0;
    IpcFrameInfo& f = ctx->info;
    // The look-ahead runs only when enough bytes already wait, so the newest frame is not held
    // back for it. If it fails, this frame is not delivered.
    if (f.videoKind >= 2 && in->ringAvail - whole >= kLookAhead) {
      uint8_t next[kZevFrameHeaderLen];
      DemuxRingCopy(in, whole, kZevFrameHeaderLen, next);
      if (!CheckZevFrameHeader(next)) {
        DemuxLogf(ctx->log, "check next FH failed, frameLen=%d\n", static_cast<int>(len));
        in->bNeedStreamHeader = 1;
        continue;
      }
    }
    const bool key = type == kZevKeyFrameType;
    // pictureMode changes only with a stream header, so a switch between key and other frames
    // needs a new one in between.
    if (key != (f.pictureMode == kZevKeyPictureMode)) {
      DemuxLogf(ctx->log,
                "(%d)!!!!!!ZEVDemux: pFrameHeader->type not match picture_mode, %x, %x\n",
                static_cast<int>(in->chan), type, f.pictureMode);
      in->bNeedStreamHeader = 1;
      continue;
    }
    // Done before the callback, so the key frame already carries its own stream kind; later frames
    // inherit it.
    if (key) ExamineKeyFrame(ctx, in, len);
    f.frameKind = type;
    f.bFrameFlag = (wire::RdLe32(h + kZevFhFlags) >> 5) & 1;
    IpcFrame frame{};
    frame.kind = type;
    frame.len = len;
    DemuxRingSpans(in, kZevFrameHeaderLen, len, &frame.data);
    frame.info = &f;
    // A negative result leaves the frame in the ring and uncounted, so the next call offers it
    // again. The skip must follow the callback because frame.data refers to the ring's own bytes.
    if (ctx->callback(&frame, ctx->user) < 0) return 0;
    ++f.frameCount;
    DemuxRingSkip(in, whole);
  }
  return 0;
}
