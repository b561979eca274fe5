// StreamPackSlaveFrm: the relaying chip gathers the pieces of a relayed frame and
// packs it as a frame of its own; relayed PCM becomes G.711 first.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "venc/enc_ctrl.h"
#include "audio/codec/g711.h"
#include "venc/stream_head_words.h"
#include "venc/stream_pack.h"
#include "venc/stream_relay.h"

namespace {

// The stream audio's input rate; 16,000 would take every second sample.
constexpr uint32_t kRelayAudioRate = 8000;

// The pieces are copied: a frame's pieces may come in more than one transfer window,
// and a window is given back once it has been walked.
struct RelayPackList {
  // `frame` points at this array after ClearList. A pack has two address and length pairs, one for
  // each piece index.
  VENC_PACK_S packs[kRelayPackMax];
  VENC_STREAM_S frame;
  int32_t record = -1;  // whose frame the list gathers; -1 none
  bool broken = false;  // a piece was refused: the frame is not packed
  uint8_t* buf = nullptr;
  uint32_t bufSize = 0;
  // Bytes of `buf` in use; pieces lie back to back in the order they arrive.
  uint32_t used = 0;
};
RelayPackList g_RelayList;
// Stays held through StreamPack, because the packs handed over point into the list's buffer, which
// the next frame start would reuse.
OsalMutex g_RelayListLock;

uint32_t W(const PcivStreamHead* h, uint32_t off) { return stream_head::Get(*h, off); }

// Zeroing the packs matters beyond tidiness: RelayVideo recognises a pack that never arrived by
// its two zero lengths. The buffer itself is kept for the next frame.
void ClearList(RelayPackList& l, int32_t record) {
  std::memset(l.packs, 0, sizeof l.packs);
  l.frame = VENC_STREAM_S{l.packs, 0, 0, 0};
  l.record = record;
  l.broken = false;
  l.used = 0;
}

// Keeps the date-time given by the capturing chip, so it must run before StreamPack for the
// re-packed frame to carry that time.
void StoreFrameTime(EncCtrl* e, const PcivStreamHead* h) {
  e->relayWord = W(h, relay_head::kRelayWord);
  uint32_t v[7];
  for (uint32_t i = 0; i < 7; ++i) v[i] = W(h, relay_head::kDateTime + 4 * i);
  e->relayTime = {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
}

void RelayAudio(int32_t record, EncCtrl* e, const PcivStreamHead* h, const uint8_t* data, uint32_t len) {
  const bool k16 = kRelayAudioRate == 16000;
  // 8 kHz: one G.711 byte per sample; 16 kHz: one per two samples.
  const uint32_t maxPcm = (k16 ? 4 : 2) * static_cast<uint32_t>(sizeof e->audioOut);
  if (len > maxPcm) {
    printf("func %s rec %d: relayed audio of %u bytes above the %u the audio buffer takes, dropped\n", __func__,
           record, len, maxPcm);
    return;
  }
  // Sized for the larger 16 kHz limit, four PCM bytes per output byte, so it holds whatever passed
  // the check at either rate.
  int16_t pcm[sizeof e->audioOut * 2];
  // The copy gives the encoder aligned samples; an odd last byte is no whole sample and is left
  // out.
  std::memcpy(pcm, data, len & ~1u);
  const uint32_t n = k16 ? len / 4 : len / 2;
  if (k16)
    G711_Encode16k(e->g711Law, len / 2, pcm, e->audioOut);
  else
    G711_Encode(e->g711Law, len / 2, pcm, e->audioOut);
  // A one-byte piece passes the length checks but yields no sample, so there is nothing to pack.
  if (!n) return;
  VENC_PACK_S pack{};
  pack.pu8Addr[0] = e->audioOut;
  pack.u32Len[0] = n;
  // The high word is widened before the shift, otherwise its bits would be lost: 0x12 and
  // 0x3456789A give 0x123456789A.
  pack.u64PTS = W(h, relay_head::kPtsLow) | static_cast<uint64_t>(W(h, relay_head::kPtsHigh)) << 32;
  pack.bFrameEnd = HI_TRUE;
  VENC_STREAM_S frame{&pack, 1, 0, 0};
  StreamPack(record, &frame, 0);
}

// False (with a log line) when the piece cannot be part of the list's frame.
bool TakePiece(RelayPackList& l, int32_t record, const PcivStreamHead* h, const uint8_t* data, uint32_t len) {
  const uint32_t pack = W(h, relay_head::kPackIndex), piece = W(h, relay_head::kPieceIndex);
  const uint32_t count = W(h, relay_head::kPackCount);
  // These words come from the other chip and index fixed arrays below, so they are checked first.
  // Pack 3 of 3 is refused as well, since indexes run from 0 to count - 1.
  if (pack >= kRelayPackMax || piece > 1 || count == 0 || count > kRelayPackMax || pack >= count) {
    printf("func %s rec %d: relayed pack %u piece %u of %u packs out of range\n", __func__, record, pack, piece,
           count);
    return false;
  }
  // Only pack 0, piece 0 opens the list. This catches a frame whose start was lost and one whose
  // list was taken over by another record.
  if (l.record != record) {
    printf("func %s rec %d: relayed piece %u/%u without the start of its frame\n", __func__, record, pack, piece);
    return false;
  }
  if (!l.buf) {
    printf("func %s rec %d: no relay pack list, relayed frame dropped\n", __func__, record);
    return false;
  }
  // `used` never exceeds `bufSize`, so the subtraction cannot wrap, whereas `used + len` could for
  // a huge length.
  if (len > l.bufSize - l.used) {
    printf("func %s rec %d: relayed frame longer than the %u-byte buffer\n", __func__, record, l.bufSize);
    return false;
  }
  std::memcpy(l.buf + l.used, data, len);
  VENC_PACK_S& p = l.packs[pack];
  p.pu8Addr[piece] = l.buf + l.used;
  p.u32Len[piece] = len;
  p.u64PTS = W(h, relay_head::kPtsLow) | static_cast<uint64_t>(W(h, relay_head::kPtsHigh)) << 32;
  p.bFrameEnd = W(h, relay_head::kFrameEnd) ? HI_TRUE : HI_FALSE;
  l.used += len;
  l.frame.u32PackCount = count;
  l.frame.enRefSliceType = W(h, relay_head::kRefSlice);
  return true;
}

void RelayVideo(int32_t record, EncCtrl* e, const PcivStreamHead* h, const uint8_t* data, uint32_t len) {
  RelayPackList& l = g_RelayList;
  // A frame start resets the list unconditionally, so leftovers of an unfinished frame, even of
  // the same record, cannot mix with the new one.
  if (W(h, relay_head::kPackIndex) == 0 && W(h, relay_head::kPieceIndex) == 0) {
    if (l.record >= 0 && l.record != record)
      printf("func %s rec %d: relayed frame of record %d left incomplete\n", __func__, record, l.record);
    ClearList(l, record);
  }
  if (!TakePiece(l, record, h, data, len)) {
    // Marks the frame only if the list belongs to this record; a stray piece of another record
    // must not spoil the frame being gathered.
    if (l.record == record) l.broken = true;
  }
  StoreFrameTime(e, h);
  if (!W(h, relay_head::kComplete) || l.record != record) return;
  bool whole = !l.broken;
  // The complete flag says only that the last piece came. With three packs and the middle one
  // lost, packs[1] has 0 + 0 bytes and the frame is dropped.
  for (uint32_t i = 0; whole && i < l.frame.u32PackCount; ++i) whole = l.packs[i].u32Len[0] + l.packs[i].u32Len[1] > 0;
  if (whole) {
    StreamPack(record, &l.frame, 1);
    e->bAudioJustOn = 0;
  } else {
    printf("func %s rec %d: relayed frame incomplete, dropped\n", __func__, record);
  }
  // With no owner, further pieces are refused until a new frame start arrives.
  ClearList(l, -1);
}

}  // namespace

// A repeated call with the same size reuses the buffer. After a failed allocation `buf` is null
// and the size 0, and TakePiece then refuses pieces.
int32_t InitRelayPackList(uint32_t bufSize) {
  std::lock_guard<OsalMutex> g(g_RelayListLock);
  RelayPackList& l = g_RelayList;
  if (!l.buf || l.bufSize != bufSize) {
    delete[] l.buf;
    l.buf = new (std::nothrow) uint8_t[bufSize];
    l.bufSize = l.buf ? bufSize : 0;
  }
  ClearList(l, -1);
  if (!l.buf) {
    printf("relay pack list is not allocated!!!!!!!!\n");
    return -1;
  }
  return 0;
}

int32_t StreamPackSlaveFrm(int32_t record, const PcivStreamHead* head, const uint8_t* data) {
  EncCtrl* e = EncRecord(static_cast<uint32_t>(record));
  if (!e || !head || !data) return 0;
  // The head's piece length counts real bytes while dataLen includes the padding, so it may be
  // smaller but never larger.
  const uint32_t len = W(head, relay_head::kPieceLen);
  if (len == 0 || len > head->dataLen) {
    printf("func %s rec %d: relayed piece of %u bytes in a %u-byte record, dropped\n", __func__, record, len,
           head->dataLen);
    return 0;
  }
  std::lock_guard<OsalMutex> g(g_RelayListLock);
  if (W(head, relay_head::kVideo))
    RelayVideo(record, e, head, data, len);
  else
    RelayAudio(record, e, head, data, len);
  return 0;
}
