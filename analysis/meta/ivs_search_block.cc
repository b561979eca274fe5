/*
 * Gathers index entries behind a reserved head in a caller's buffer and completes that head when a
 * block is to go out. Entries are added one by one, a tick tells when a block is due, finishing
 * pads the entries and fills in the head, and marking it sent resets the counters. All state sits
 * in the IvsSearchGather, which must be initialised first.
 */
#include "analysis/meta/ivs_search_block.h"

#include <cstring>

#include "core/wire/le.h"
#include "venc/pack/byte_io.h"

void IvsSearchInit(IvsSearchGather* g, uint8_t* buf, uint32_t size) {
  *g = {};
  g->pIndexBuf = buf;
  // Rounds down to whole words, so 510 becomes 508. A null buffer gets size 0, which makes every
  // later add answer kIvsSearchNoRoom before memory is touched.
  g->bufSize = buf ? size / 4 * 4 : 0;
  g->firstFlag = 1;
}

int32_t IvsSearchEntryLength(const uint8_t* entry) {
  return static_cast<int16_t>(wire::RdLe16(entry + 4));
}

int32_t IvsSearchAddEntry(IvsSearchGather* g, const uint8_t* entry, uint32_t sec, uint32_t ms) {
  int32_t len = IvsSearchEntryLength(entry);
  if (len < 1 || len > kIvsSearchMaxEntry) return kIvsSearchBadLength;
  if (g->bufSize < kIvsSearchHeadSize) return kIvsSearchNoRoom;
  if (g->firstFlag) {
    pack::ByteWriter head(g->pIndexBuf, kIvsSearchHeadSize);
    head.PutBytes("VIGH", 4);
    head.PutLe32(1);
    head.Fill(0, kIvsSearchHeadSize - 8);
    g->minTimeSec = sec;
    g->minTimeMilSec = ms;
    g->firstFlag = 0;
  } else if (sec < g->minTimeSec) {
    g->minTimeSec = sec;
    g->minTimeMilSec = ms;
  } else if (sec == g->minTimeSec && ms < g->minTimeMilSec) {
    g->minTimeMilSec = ms;
  }
  // Cannot wrap: bufSize holds at least the head here, and earlier entries were admitted only
  // where they fitted.
  uint32_t room = g->bufSize - kIvsSearchHeadSize - g->usedLength;
  if (static_cast<uint32_t>(len) > room) return kIvsSearchNoRoom;
  std::memcpy(g->pIndexBuf + kIvsSearchHeadSize + g->usedLength, entry, len);
  g->usedLength += len;
  ++g->entryCount;
  return kIvsSearchAdded;
}

bool IvsSearchTick(IvsSearchGather* g, uint32_t time, uint32_t interval) {
  g->timep = time;
  if (time - g->lastSendTime >= interval) return g->usedLength != 0;
  // At 408775 bytes one more entry of 799 makes 409574, padded to 409576; with the head that is
  // exactly 409600.
  return g->usedLength > kIvsSearchFullAt;
}

int32_t IvsSearchFinishBlock(IvsSearchGather* g, uint32_t sec, uint32_t ms, uint32_t* span) {
  if (g->usedLength == 0) return -1;
  if (sec < g->minTimeSec || (sec == g->minTimeSec && ms < g->minTimeMilSec)) return -1;
  // bufSize and the head are multiples of 4, so the padding stays inside the buffer.
  uint32_t padded = (g->usedLength + 3) / 4 * 4;
  std::memset(g->pIndexBuf + kIvsSearchHeadSize + g->usedLength, 0, padded - g->usedLength);
  g->usedLength = padded;
  uint32_t total = padded + kIvsSearchHeadSize;
  *span = (sec - g->minTimeSec) * 1000 + (ms - g->minTimeMilSec);
  pack::ByteWriter head(g->pIndexBuf + 8, kIvsSearchHeadSize - 8);
  head.PutLe32(total);
  head.PutLe32(sec);
  head.Put8(ms);
  head.Put8(ms >> 8);
  head.Fill(0, 2);
  head.PutLe32(*span);
  return static_cast<int32_t>(total);
}

void IvsSearchMarkSent(IvsSearchGather* g) {
  g->firstFlag = 1;
  g->entryCount = 0;
  g->usedLength = 0;
  g->lastSendTime = g->timep;
}
