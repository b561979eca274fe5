// StreamPackTS: a frame as 188-byte transport stream packets (no record head).
#include <cstdio>
#include <cstring>
#include <mutex>

#include "venc/pack/priv_frame.h"
#include "venc/pack/ts_pack.h"
#include "venc/pack_deliver.h"
#include "venc/stream_pack.h"
#include "venc/stream_pool.h"

int32_t StreamPackTS(int32_t record, const VENC_STREAM_S* frame, int32_t isVideo) {
  // Held until delivery is done, because out points into the shared packBuf and the next frame
  // would overwrite it.
  std::lock_guard<OsalMutex> g(g_StreamPackLock);
  PackFrameCtx c;
  if (!PackFrameBegin(record, frame, isVideo != 0, TooLongLine::kTs, &c)) return 0;
  TsPackHandle* h = c.e->pack.ts;
  if (!h) return 0;
  UpdateRecStore(&c);
  StreamPackBufs& b = g_StreamPackBufs;
  // The packer reads the pieces where the encoder left them: no gathering copy first.
  // PackFrameBegin checked the pack count and that every piece with a length has data.
  TsPackPiece pieces[2 * kEncPackMax];
  uint32_t count = 0;
  // Both pieces of each pack are listed, so count ends at twice the pack count; a pack in one
  // piece adds an entry of length 0.
  for (uint32_t i = 0; i < frame->u32PackCount; ++i)
    for (int k = 0; k < 2; ++k) pieces[count++] = {frame->pstPack[i].pu8Addr[k], frame->pstPack[i].u32Len[k]};
  TsPackFrame f{};
  f.kind = isVideo ? TS_FRAME_VIDEO : TS_FRAME_AUDIO;
  f.keyFrame = c.key;
  f.pcr45k = f.pts45k = c.pts45k;
  // The packets start kRecordHeadSize into packBuf, and outSize shrinks by the same amount so the
  // packer stops at the buffer's real end.
  f.out = b.packBuf + kRecordHeadSize;
  f.outSize = b.packBufSize - kRecordHeadSize;
  if (int32_t r = TSPACK_ProcessPieces(h, &f, pieces, count); r != kPackOk) {
    printf("chan=%d TSPACK_Process iRet = %x\n", record, r);
    return 0;
  }
  uint32_t type;
  if (isVideo)
    type = c.sub ? (c.key ? REC_TS_SUB_KEY : REC_TS_SUB_OTHER) : (c.key ? REC_TS_KEY : REC_TS_OTHER);
  else
    type = c.sub ? REC_TS_SUB_AUDIO : REC_TS_AUDIO;
  const uint8_t* out = b.packBuf + kRecordHeadSize;
  if (!IsDspIdx0()) {
    SendRecordToHost(c, type, out, f.outLen);
  } else {
    // The record pool takes main streams only, by the global RecStoreType; the net pool below
    // takes either stream, by the frame's own netStore.
    if (!c.sub && (RecStoreType & PT_TS)) {
      // The 64-bit pts travels as low and high words. The last field is the length shifted left
      // with bit 0 set for video: 376 bytes give 753, audio gives 0.
      PoolFrameInfo info{c.sysTime, c.pts45k, isVideo ? 1u : 0u, static_cast<uint32_t>(c.pts),
                         static_cast<uint32_t>(c.pts >> 32), isVideo ? (f.outLen << 1) | 1 : 0};
      SendStreamToRecPool(record, reinterpret_cast<const char*>(out), f.outLen, static_cast<int32_t>(type), info);
    }
    if (c.netStore & PT_TS) SendStreamToNetPool(record, out, f.outLen, isVideo);
  }
  CountPacked(c, f.outLen);
  return 0;
}
