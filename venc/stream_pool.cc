// The stream pool writers and InitStreamPool.
//
// Lock order: the stream-pack lock, then one pool lock; no two pool locks are held.
#include "venc/stream_pool.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/dsp_init_para.h"
#include "core/start_trace.h"
#include "core/osal/osal.h"
#include "platform/clock.h"
#include "platform/mpi_sys.h"
#include "venc/enc_ctrl.h"
#include "venc/pack/ps_mux.h"

namespace {

// The main and sub net pools of a channel share one lock, as do the record pool writes of both
// streams. The zero channel uses one lock for each of its two net pools.
struct PoolLocks {
  OsalMutex recPool[32], netPool[32];
  OsalMutex ipcRecPool[32], ipcNetPool[32];
  OsalMutex zero[4];
  OsalMutex korvan[kKorvanPools];
};
PoolLocks g_PoolLocks;
// Indexed by the record number handed to RecPoolWrite: the channel for local pools, kIpcMainRecord
// plus the channel for cameras, kExtraIpcRecord for the cloud pool. While an entry is 0, writes to
// that pool are dropped.
uint32_t g_PoolOpen[kEncRecordCount];
int64_t g_OverflowPts[kEncRecordCount];  // PTS of the first refused frame, 0: none
uint32_t g_KorvanCnt = 0;

// Offsets are in bytes. The acquire here pairs with the release in SetW: whoever sees a new write
// position also sees the bytes stored before it.
uint32_t W(const RecPoolDesc* d, uint32_t off) { return __atomic_load_n(&d->word[off / 4], __ATOMIC_ACQUIRE); }
void SetW(RecPoolDesc* d, uint32_t off, uint32_t v) { __atomic_store_n(&d->word[off / 4], v, __ATOMIC_RELEASE); }

// The ring of a descriptor; null when its base and size do not name mapped memory.
uint8_t* Ring(uint32_t base, uint32_t size) {
  if (!base || !size) return nullptr;
  return static_cast<uint8_t*>(HI_MPI_SYS_Mmap(base, size));
}

// Splits a copy that runs past the ring's end: with size 1000, position 900 and 250 bytes, 100 go
// to the end and 150 to the start. The position must be below the size and the length no larger
// than the size.
void CopyIn(uint8_t* ring, uint32_t size, uint32_t pos, const uint8_t* data, uint32_t len) {
  const uint32_t first = len < size - pos ? len : size - pos;
  std::memcpy(ring + pos, data, first);
  if (first < len) std::memcpy(ring, data + first, len - first);
}

struct NetPoolRef {
  NetPoolDesc* desc;
  OsalMutex* lock;
};

// Returns false for records outside their mode's range and for modes without a net pool, such as
// cloud.
bool NetPoolOf(const EncCtrl& e, uint32_t rec, NetPoolRef* out) {
  DspInitPara* d = g_pDspInitPara;
  switch (e.chanMode) {
    case ENC_MODE_LOCAL:
      if (rec >= 64) return false;
      *out = {rec < 32 ? &d->netPoolMain[rec] : &d->netPoolSub[rec - 32], &g_PoolLocks.netPool[rec % 32]};
      return true;
    case ENC_MODE_ZERO:
      *out = {rec == kZeroSubRecord ? &d->zeroNetPoolSub : &d->zeroNetPoolMain,
              &g_PoolLocks.zero[rec == kZeroSubRecord ? 1 : 0]};
      return true;
    case ENC_MODE_IPC:
      if (rec < kIpcMainRecord || rec >= kIpcMainRecord + 64) return false;
      *out = {rec < kIpcSubRecord ? &d->ipcNetPoolMain[rec - kIpcMainRecord] : &d->ipcNetPoolSub[rec - kIpcSubRecord],
              &g_PoolLocks.ipcNetPool[(rec - kIpcMainRecord) % 32]};
      return true;
    default:
      return false;
  }
}

void ClearRecPool(RecPoolDesc* p) {
  SetW(p, rec_pool::kWritePos, 0);
  SetW(p, rec_pool::kReadPos, 0);
  SetW(p, 5620, 0);
  SetW(p, rec_pool::kNextIndex, 0);
  SetW(p, rec_pool::kVideoFrames, 0);
}

// Stores one record in a pool under its lock. It returns 0 when the data was stored, and also when
// it was dropped on purpose: no data, audio for a video-only pool, or a closed pool. It returns -1
// when the ring is unusable or has no room.
int32_t RecPoolWrite(RecPoolDesc* p, OsalMutex& lock, int32_t rec, const char* data, uint32_t len, int32_t type,
                     const PoolFrameInfo& info, bool cloudWait, uint32_t keyType) {
  if (!data || !p) return 0;
  std::unique_lock<OsalMutex> g(lock);
  if (!info.bVideo && W(p, rec_pool::kStreamKind) == kStreamKindVideoOnly) return 0;
  if (!g_PoolOpen[rec]) return 0;
  const uint32_t size = W(p, rec_pool::kSize);
  uint8_t* ring = Ring(W(p, rec_pool::kBase), size);
  // The positions come from shared memory. One at or past the size would make the subtraction in
  // CopyIn wrap and the copy leave the ring.
  if (!ring || W(p, rec_pool::kWritePos) >= size || W(p, rec_pool::kReadPos) >= size) {
    printf("rec %d: record pool base %#x size %u not usable, frame dropped\n", rec, W(p, rec_pool::kBase), size);
    return -1;
  }
  // Counted before the room test, so the number includes frames that are then refused.
  if (info.bVideo) SetW(p, rec_pool::kVideoFrames, W(p, rec_pool::kVideoFrames) + 1);
  const int64_t pts = static_cast<int64_t>(info.ptsLow | static_cast<uint64_t>(info.ptsHigh) << 32);
  if (!cloudWait) {
    // Local and camera pools never wait and keep kRecPoolMargin bytes spare; the cloud pool may
    // fill up to the last usable byte.
    if (RecPoolFree(p) < len + kRecPoolMargin) {
      NoteRecPoolOverflow(rec, pts);
      return -1;
    }
  } else {
    const uint32_t vt = g_pDspInitPara->viType;
    if (RecPoolFree(p) < len) {
      NoteRecPoolOverflow(rec, pts);
      // There a key frame that does not fit is refused at once rather than held
      // while the reader catches up; other frames wait.
      if ((vt == 1 || vt == 3) && static_cast<uint32_t>(type) == keyType) return -1;
      int tries = 0;
      while (RecPoolFree(p) < len && tries++ < 10000) plat::SleepUs(1000);
      if (RecPoolFree(p) < len) return -1;
    }
  }
  // A stored frame ends the overflow: the next refusal starts a new measurement from its own PTS.
  g_OverflowPts[rec] = 0;
  SetW(p, rec_pool::kFullSeconds, 0);
  // With keyType 1, types 1 and 17 enter the key-frame index. With the cloud path's key type, that
  // type alone does.
  RecPoolPut(p, ring, data, len, type, info, static_cast<uint32_t>(type) == keyType || (keyType == 1 && type == 17));
  return 0;
}

}  // namespace

void NetPoolWrite(NetPoolDesc* d, uint8_t* ring, const void* data, uint32_t len, bool countFrame) {
  // The frame is counted even when the checks below drop its data, as with a disabled pool.
  if (countFrame) __atomic_store_n(&d->frameCount, d->frameCount + 1, __ATOMIC_RELEASE);
  const uint32_t size = d->size;
  const uint32_t pos = d->writePos;
  // A block as large as the ring is refused too. There is no test of the reader's position: new
  // data overwrites old.
  if (!data || !ring || !d->enabled || len >= size || pos >= size) return;
  CopyIn(ring, size, pos, static_cast<const uint8_t*>(data), len);
  uint32_t count = d->byteCount + len;
  if (count > size - kNetPoolLapStep) count += kNetPoolLapStep;
  // Both stores follow the copy, and the write position goes last, so a reader that acquires it
  // finds the data and the byte count in place.
  __atomic_store_n(&d->byteCount, count, __ATOMIC_RELEASE);
  __atomic_store_n(&d->writePos, (pos + len) % size, __ATOMIC_RELEASE);
}

uint32_t RecPoolFree(const RecPoolDesc* d) {
  const uint32_t size = W(d, rec_pool::kSize);
  if (!size) return 0;
  const uint64_t r = W(d, rec_pool::kReadPos), w = W(d, rec_pool::kWritePos);
  // One byte stays unused so that equal positions can only mean empty. With size 1000, read 100
  // and write 900 this gives 199; an empty ring gives 999. The 64-bit operands keep the sum from
  // overflowing.
  return static_cast<uint32_t>((r + size - w - 1) % size);
}

// Does no checks of its own: the caller must hold the pool's lock and have tested the ring, the
// positions and the room.
void RecPoolPut(RecPoolDesc* d, uint8_t* ring, const char* data, uint32_t len, int32_t, const PoolFrameInfo& info,
                bool keyIndexed) {
  const uint32_t size = W(d, rec_pool::kSize);
  const uint32_t pos = W(d, rec_pool::kWritePos);
  CopyIn(ring, size, pos, reinterpret_cast<const uint8_t*>(data), len);
  if (info.bVideo && keyIndexed) {
    uint32_t next = W(d, rec_pool::kNextIndex);
    // The index is itself a ring in shared memory, so the stored slot is brought into range before
    // use, and once it is full the oldest entry is overwritten. An entry holds the position, the
    // 45 kHz PTS, 16 bytes of time and, at offset 24, the length.
    if (next >= rec_pool::kKeyIndexEntries) next = 0;
    const uint32_t e = rec_pool::kKeyIndex + next * rec_pool::kKeyIndexEntryLen;
    SetW(d, e, pos);
    SetW(d, e + 4, info.pts45k);
    std::memcpy(reinterpret_cast<uint8_t*>(d->word) + e + 8, &info.sysTime, 16);
    SetW(d, e + 24, len);
    SetW(d, rec_pool::kNextIndex, next + 1 >= rec_pool::kKeyIndexEntries ? 0 : next + 1);
  }
  if (info.bVideo) {
    SetW(d, rec_pool::kLastVideoPts, info.pts45k);
    std::memcpy(reinterpret_cast<uint8_t*>(d->word) + rec_pool::kLastVideoTime, &info.sysTime, 16);
  }
  // Published last, after data and index, so a reader never sees a position whose bytes are not
  // there yet. The sum is taken in 64 bits before the modulo.
  SetW(d, rec_pool::kWritePos, static_cast<uint32_t>((uint64_t{pos} + len) % size));
}

// The first refusal only stores its PTS; later ones write how long the pool has been full. A first
// PTS of 5,000,000 and a later one of 8,500,000 microseconds give 3 seconds.
void NoteRecPoolOverflow(int32_t record, int64_t pts) {
  if (record < 0 || static_cast<uint32_t>(record) >= kEncRecordCount) return;
  if (!g_OverflowPts[record]) {
    // Zero means no overflow is running, so a PTS of 0 is stored as 1.
    g_OverflowPts[record] = pts ? pts : 1;
    return;
  }
  const EncCtrl& e = encCtrl[record];
  DspInitPara* d = g_pDspInitPara;
  RecPoolDesc* p = nullptr;
  if (e.chanMode == ENC_MODE_CLOUD) p = &d->korvanPool[0];
  if (e.chanMode == ENC_MODE_IPC) p = &d->ipcRecPool[(record - kIpcMainRecord) % 32];
  if (e.chanMode == ENC_MODE_LOCAL) p = &d->recPool[record % 32];
  if (p) SetW(p, rec_pool::kFullSeconds, static_cast<uint32_t>((pts - g_OverflowPts[record]) / 1000000));
}

int32_t SendStreamToNetPool(int32_t record, const void* data, uint32_t len, int32_t countFrame) {
  const EncCtrl* e = EncRecord(static_cast<uint32_t>(record));
  NetPoolRef ref{};
  if (!e || !g_pDspInitPara || !NetPoolOf(*e, static_cast<uint32_t>(record), &ref)) {
    printf("FUNC %s line %d chanMode=%d err\n", "SendStreamToNetPool", __LINE__, e ? e->chanMode : -1);
    return -1;
  }
  std::lock_guard<OsalMutex> g(*ref.lock);
  NetPoolWrite(ref.desc, Ring(ref.desc->base, ref.desc->size), data, len, countFrame != 0);
  return 0;
}

int32_t SendStreamToRecPool(int32_t record, const char* data, uint32_t len, int32_t recordType, PoolFrameInfo info) {
  const EncCtrl* e = EncRecord(static_cast<uint32_t>(record));
  if (!e || !g_pDspInitPara) return 0;
  DspInitPara* d = g_pDspInitPara;
  if (e->chanMode == ENC_MODE_LOCAL) {
    // Main and sub streams of a channel write to the same pool: records 5 and 37 both give 5.
    const uint32_t k = static_cast<uint32_t>(record) % 32;
    return RecPoolWrite(&d->recPool[k], g_PoolLocks.recPool[k], static_cast<int32_t>(k), data, len, recordType, info,
                        false, 1);
  }
  if (e->chanMode == ENC_MODE_IPC && record >= static_cast<int32_t>(kIpcMainRecord)) {
    const uint32_t k = (static_cast<uint32_t>(record) - kIpcMainRecord) % 32;
    return RecPoolWrite(&d->ipcRecPool[k], g_PoolLocks.ipcRecPool[k], static_cast<int32_t>(kIpcMainRecord + k), data,
                        len, recordType, info, false, 1);
  }
  return 0;
}

int32_t SendStreamToKorvanPool(int32_t record, const char* data, uint32_t len, int32_t recordType, PoolFrameInfo info) {
  const EncCtrl* e = EncRecord(static_cast<uint32_t>(record));
  // Cloud data goes to the first pool alone, and only after InitStreamPool has found at least one.
  if (!e || !g_pDspInitPara || e->chanMode != ENC_MODE_CLOUD || record == 64 || record == 68 || g_KorvanCnt == 0)
    return -1;
  // The cloud path passes PS frame types, in which a key frame is 3 (1 is any other
  // video frame): the key-frame index follows that.
  return RecPoolWrite(&g_pDspInitPara->korvanPool[0], g_PoolLocks.korvan[0], static_cast<int32_t>(kExtraIpcRecord),
                      data, len, recordType, info, true, PS_FRAME_VIDEO_KEY);
}

// Empties the pools and opens them without taking their locks, so it has to run before the writers
// do. It also reopens pools that HostDisableStreamPool closed.
int32_t InitStreamPool() {
  // Noted in the start log; a test can make it fail there.
  if (int32_t r = StartTraceNote(__func__); r != 0) return r;
  DspInitPara* d = g_pDspInitPara;
  if (!d) return -1;
  // The host's count is limited to 32, the size of the pool arrays.
  const uint32_t cnt = d->encChanCnt < 32 ? d->encChanCnt : 32;
  for (uint32_t k = 0; k < cnt; ++k) {
    ClearRecPool(&d->recPool[k]);
    d->netPoolMain[k].frameCount = d->netPoolSub[k].frameCount = 0;
    g_PoolOpen[k] = 1;
    g_OverflowPts[k] = 0;
  }
  d->zeroNetPoolMain.frameCount = d->zeroNetPoolSub.frameCount = 0;
  g_KorvanCnt = d->korvan7AesCnt < kKorvanPools ? d->korvan7AesCnt : kKorvanPools;
  for (uint32_t k = 0; k < g_KorvanCnt; ++k) ClearRecPool(&d->korvanPool[k]);
  if (g_KorvanCnt) g_PoolOpen[kExtraIpcRecord] = 1;
  for (uint32_t k = 0; k < 32; ++k) {
    ClearRecPool(&d->ipcRecPool[k]);
    d->ipcNetPoolMain[k].frameCount = d->ipcNetPoolSub[k].frameCount = 0;
    g_PoolOpen[kIpcMainRecord + k] = 1;
  }
  return 0;
}

int32_t HostDisableStreamPool(uint32_t chan, uint32_t*, uint8_t*) {
  const DspInitPara* d = g_pDspInitPara;
  if (!d) return 0;
  if (chan < 32) {
    // Taking the lock lets a running write finish first; later writes find the pool closed and
    // return 0.
    std::lock_guard<OsalMutex> g(g_PoolLocks.recPool[chan]);
    g_PoolOpen[chan] = 0;
    return 0;
  }
  // Channel numbers run in bands. With IpcChanCnt 8, numbers below 32 are local, 32 to 47 are
  // cameras, 48 and 49 change nothing, and 50 upward closes the cloud pool. The result is 0 in all
  // cases.
  const uint32_t extra = 2 * (d->IpcChanCnt + 17);
  if (chan < 2 * (d->IpcChanCnt + 16)) {
    const int32_t rec = EncRecordOfIpcChan(chan);
    if (rec >= static_cast<int32_t>(kIpcMainRecord) && rec < static_cast<int32_t>(kIpcMainRecord + 64)) {
      std::lock_guard<OsalMutex> g(g_PoolLocks.ipcRecPool[(rec - kIpcMainRecord) % 32]);
      g_PoolOpen[rec] = 0;
    }
    return 0;
  }
  if (chan >= extra) {
    std::lock_guard<OsalMutex> g(g_PoolLocks.korvan[0]);
    g_PoolOpen[kExtraIpcRecord] = 0;
  }
  return 0;
}
