// SendEncPacksToRelay: a further chip sends the raw pieces of a relayed channel's
// frames to the relaying chip.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/pciv_sender.h"
#include "venc/enc_ctrl.h"
#include "venc/pack_deliver.h"
#include "venc/stream_head_words.h"
#include "venc/stream_pack.h"
#include "venc/stream_relay.h"

namespace {

// Fills seven consecutive words, offsets 92 to 116, in the order in which StoreFrameTime reads
// them back.
void PutDateTime(PcivStreamHead* h, const PrivDateTime& t) {
  const uint32_t v[7] = {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
  for (uint32_t i = 0; i < 7; ++i) stream_head::Put(h, relay_head::kDateTime + 4 * i, v[i]);
}

// Borrows its bytes from the encoder's pack. `complete` is what makes the receiver pack or drop
// the gathered frame.
struct Piece {
  uint32_t pack, index;
  const uint8_t* data;
  uint32_t len;
  bool complete;
};

// Each call overwrites `scratch`, so the sink must have finished with the data, or copied it, when
// it returns. False means too long or refused by the sink.
bool SendPiece(int32_t record, const VENC_STREAM_S& f, int32_t isVideo, const PrivDateTime& t, const Piece& p,
               uint8_t* scratch, uint32_t scratchSize, RelayRecordSink sink, void* user) {
  // The result is larger than the piece by 1 to 4 bytes: 9 becomes 12, and 8 becomes 12 too.
  const uint32_t n = RelayTransferLen(p.len);
  if (n > scratchSize) {
    printf("func %s rec %d: relay piece of %u bytes too long, dropped\n", __func__, record, p.len);
    return false;
  }
  // The copy keeps the transfer from reading past the piece and gives it the
  // 4-byte alignment it needs; the padding is zero.
  std::memcpy(scratch, p.data, p.len);
  // Never an empty fill, because the transfer length always exceeds the piece. The receiver drops
  // these bytes by using the piece length.
  std::memset(scratch + p.len, 0, n - p.len);
  const VENC_PACK_S& pk = f.pstPack[p.pack];
  const EncCtrl* e = EncRecord(static_cast<uint32_t>(record));
  PcivStreamHead h{};
  h.magic = PCIV_STREAM_MAGIC;
  h.dataLen = n;
  h.chan = static_cast<uint32_t>(record);
  stream_head::Put(&h, relay_head::kVideo, isVideo ? 1 : 0);
  stream_head::Put(&h, relay_head::kPtsLow, static_cast<uint32_t>(pk.u64PTS));
  stream_head::Put(&h, relay_head::kPtsHigh, static_cast<uint32_t>(pk.u64PTS >> 32));
  stream_head::Put(&h, relay_head::kRelayWord, e ? e->bRelay : 0);
  stream_head::Put(&h, relay_head::kPackIndex, p.pack);
  stream_head::Put(&h, relay_head::kPieceIndex, p.index);
  // The frame's own count, even where MakeRelayRecords walks fewer packs; the receiver refuses a
  // count above kRelayPackMax, so an oversized frame is not packed in part.
  stream_head::Put(&h, relay_head::kPackCount, f.u32PackCount);
  stream_head::Put(&h, relay_head::kPieceLen, p.len);
  // Audio is a single record, so it ends its frame whatever the pack's flag says.
  stream_head::Put(&h, relay_head::kFrameEnd, isVideo ? (pk.bFrameEnd ? 1 : 0) : 1);
  stream_head::Put(&h, relay_head::kRefSlice, isVideo ? f.enRefSliceType : 0);
  PutDateTime(&h, t);
  stream_head::Put(&h, relay_head::kComplete, p.complete ? 1 : 0);
  return sink(&h, scratch, user) == 0;
}

// The transfer result is passed on, so a failed piece is not counted as made.
int32_t ToTransfer(const PcivStreamHead* head, const uint8_t* data, void*) {
  const int32_t r = PciSendDataByType(PCIV_SEND_STREAM, data, head, 0);
  if (r != 0) printf("chan %u relay piece not sent\n", head->chan);
  return r;
}

}  // namespace

uint32_t MakeRelayRecords(int32_t record, const VENC_STREAM_S* frame, int32_t isVideo, const PrivDateTime& dateTime,
                          uint8_t* scratch, uint32_t scratchSize, RelayRecordSink sink, void* user) {
  if (!frame || !frame->pstPack || frame->u32PackCount == 0 || !scratch || !sink) return 0;
  uint32_t made = 0;
  if (!isVideo) {
    const VENC_PACK_S& p = frame->pstPack[0];
    if (!p.u32Len[0] || !p.pu8Addr[0]) return 0;
    // Audio uses just the first piece of pack 0 and is complete at once, which is why the receiver
    // needs no gathering for it.
    const Piece pc{0, 0, p.pu8Addr[0], p.u32Len[0], true};
    return SendPiece(record, *frame, 0, dateTime, pc, scratch, scratchSize, sink, user) ? 1 : 0;
  }
  const uint32_t packs = frame->u32PackCount < kEncPackMax ? frame->u32PackCount : kEncPackMax;
  for (uint32_t i = 0; i < packs; ++i) {
    const VENC_PACK_S& p = frame->pstPack[i];
    // Index of the pack's last non-empty piece: a slice cut into 11 and 24 bytes gives 1, an uncut
    // pack 0.
    const int last = p.u32Len[1] ? 1 : 0;
    for (int k = 0; k < 2; ++k) {
      if (!p.u32Len[k]) continue;
      if (!p.pu8Addr[k]) {
        printf("func %s rec %d: pack %u piece %d without data\n", __func__, record, i, k);
        continue;
      }
      // Both conditions are needed: the first piece of a cut frame-end pack, or the last piece of
      // an earlier pack, would otherwise close the frame too soon.
      const Piece pc{i, static_cast<uint32_t>(k), p.pu8Addr[k], p.u32Len[k], k == last && p.bFrameEnd};
      if (SendPiece(record, *frame, 1, dateTime, pc, scratch, scratchSize, sink, user)) ++made;
    }
  }
  return made;
}

int32_t SendEncPacksToRelay(int32_t record, VENC_STREAM_S* frame, int32_t isVideo) {
  if (!frame || !frame->pstPack || frame->u32PackCount == 0) return 0;
  SysTime st{};
  PrivDateTime t{};
  // Taken once from the first pack's PTS, so all pieces of the frame carry the same date-time.
  FrameDateTime(frame->pstPack[0].u64PTS, &st, &t);
  // The shared pack buffer serves as scratch, so the lock must cover the whole walk over the
  // pieces, transfers included.
  std::lock_guard<OsalMutex> g(g_StreamPackLock);
  StreamPackBufs& b = g_StreamPackBufs;
  if (!b.frameBuf) {
    printf("func %s rec %d: no pack buffer, frame dropped\n", __func__, record);
    return 0;
  }
  // The number of records made is not used: a lost piece is not sent again, and the receiver
  // judges whether the frame is whole.
  MakeRelayRecords(record, frame, isVideo, t, b.frameBuf, b.packBufSize, ToTransfer, nullptr);
  return 0;
}
