// StreamPackPS and StreamPackAudioPS: a frame as MPEG-2 PS behind the record head.
#include <cstdio>
#include <mutex>

#include "venc/pack/priv_frame.h"
#include "venc/pack/ps_mux.h"
#include "venc/pack/watermark.h"
#include "venc/pack_deliver.h"
#include "venc/pack_watermark.h"
#include "venc/stream_pack.h"

namespace {

constexpr uint8_t kAudKey[8] = {0, 0, 0, 1, 0x09, 0x10, 0, 0};
constexpr uint8_t kAudOther[8] = {0, 0, 0, 1, 0x09, 0x30, 0, 0};

// Appends mux output for one frame to the pack buffer. `used` grows only when a call succeeds, so
// output of a failed call is overwritten by the next one or left out of the record.
struct PsOut {
  PackFrameCtx* c;
  PsMuxHandle* h;
  uint32_t type;
  uint32_t used = 0;

  bool Call(const uint8_t* d, uint32_t n, bool headers, bool psm, bool first, bool last, bool lastMark2) {
    const int32_t r = Put(type, d, n, headers, psm, first, last, lastMark2);
    if (r != kPackOk) printf("chan=%d iRet = %x\n", c->rec, r);
    return r == kPackOk;
  }

  int32_t Put(uint32_t frameType, const uint8_t* d, uint32_t n, bool headers, bool psm, bool first, bool last,
              bool lastMark2) {
    PsMuxFrame f{};
    f.frameType = frameType;
    f.headers = headers;
    f.writePsm = psm;
    f.first = first;
    f.last = last;
    f.lastMark2 = lastMark2;
    f.scr45k = f.pts45k = c->pts45k;
    f.privValue = c->e->pack.videoFrames;
    f.data = d;
    f.dataLen = n;
    // Output starts after the space FillRecordHead fills later. With a 32-byte head and 500 bytes
    // used, the next call writes at offset 532 and may use packBufSize - 532 bytes.
    f.out = g_StreamPackBufs.packBuf + kRecordHeadSize + used;
    f.outSize = g_StreamPackBufs.packBufSize - kRecordHeadSize - used;
    f.companyMark = kCompanyMark;
    f.dateTime = c->dateTime;
    const int32_t r = PSMUX_Process(h, &f);
    if (r == kPackOk) used += f.outLen;
    return r;
  }
};

}  // namespace

int32_t StreamPackPS(int32_t record, const VENC_STREAM_S* frame) {
  // Held through delivery, because the pack buffer and the record store types are shared by all
  // records.
  std::lock_guard<OsalMutex> g(g_StreamPackLock);
  PackFrameCtx c;
  if (!PackFrameBegin(record, frame, true, TooLongLine::kEs, &c)) return 0;
  PsMuxHandle* h = c.e->pack.ps;
  if (!h) {
    printf("chan=%d no ps handle, frame dropped\n", record);
    return 0;
  }
  UpdateRecStore(&c);
  PsOut o{&c, h, c.key ? PS_FRAME_VIDEO_KEY : PS_FRAME_VIDEO};
  // The delimiter goes first and carries the frame's headers, plus the PSM on a key frame, so the
  // packs that follow ask for neither.
  if (!o.Call(c.key ? kAudKey : kAudOther, 8, true, c.key, true, true, false)) return 0;
  for (uint32_t i = 0; i < frame->u32PackCount; ++i) {
    const VENC_PACK_S& p = frame->pstPack[i];
    // Marks the pack's bounds on pieces that hold data: lengths {600, 300} put first on piece 0
    // and last on piece 1, while {0, 900} puts both on piece 1. An error drops the whole frame,
    // since nothing has been delivered yet.
    const int firstPiece = p.u32Len[0] ? 0 : 1;
    const int lastPiece = p.u32Len[1] ? 1 : 0;
    for (int k = 0; k < 2; ++k) {
      if (!p.u32Len[k]) continue;
      if (!o.Call(p.pu8Addr[k], p.u32Len[k], false, false, k == firstPiece, k == lastPiece,
                  k == lastPiece && p.bFrameEnd))
        return 0;
    }
  }
  // Uses Put with its own frame type, and a failure is only logged: the video already packed still
  // goes out, without the block.
  if (const uint8_t* wm = FrameWaterMarkBlock(c, frame)) {
    if (int32_t r = o.Put(PS_FRAME_PRIVATE, wm, kWaterMarkBlockSize, true, false, true, true, false); r != kPackOk)
      printf("waterMark privt frm is err!!! iRet = %x\n", r);
  }
  const uint32_t type = c.sub ? (c.key ? REC_PS_SUB_KEY : REC_PS_SUB_OTHER) : (c.key ? REC_PS_KEY : REC_PS_OTHER);
  FillRecordHead(&c, type, o.used);
  DeliverPsRecord(&c, type, o.used);
  CountPacked(c, o.used);
  return 0;
}

int32_t StreamPackAudioPS(int32_t record, const VENC_STREAM_S* frame) {
  std::lock_guard<OsalMutex> g(g_StreamPackLock);
  PackFrameCtx c;
  if (!PackFrameBegin(record, frame, false, TooLongLine::kEs, &c)) return 0;
  PsMuxHandle* h = c.e->pack.ps;
  if (!h) return 0;
  UpdateRecStore(&c);
  PsOut o{&c, h, PS_FRAME_AUDIO};
  const VENC_PACK_S& p = frame->pstPack[0];
  // One call takes piece 0 of pack 0, so it is first and last at once and carries the headers
  // itself.
  if (!o.Call(p.pu8Addr[0], p.u32Len[0], true, false, true, true, true)) return 0;
  const uint32_t type = c.sub ? REC_PS_SUB_AUDIO : REC_PS_AUDIO;
  FillRecordHead(&c, type, o.used);
  DeliverPsRecord(&c, type, o.used);
  CountPacked(c, o.used);
  return 0;
}
