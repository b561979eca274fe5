// The "VIGH" search-index block: entries handed out by an analysis library (each with
// its own 16-bit length at entry offset 4) gathered behind a 24-byte head and sent now
// and then as one block. Little-endian:
//   +0 "VIGH"  +4 version 1  +8 total length (head + entries rounded up to 4)
//   +12 send time, seconds  +16 its milliseconds (u16)  +18 0 (u16)
//   +20 span: milliseconds from the earliest entry to the send time  +24 entries
// The gatherer only builds the block in the caller's buffer; delivery is the caller's.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kIvsSearchHeadSize = 24;
inline constexpr int32_t kIvsSearchMaxEntry = 799;
// Above this many gathered bytes a block is sent whatever the time: one more entry,
// the padding and the head still fit 409,600 bytes.
inline constexpr uint32_t kIvsSearchFullAt = 408775;

struct IvsSearchGather {
  uint8_t* pIndexBuf;
  uint32_t bufSize;        // a multiple of 4
  uint32_t timep;          // time of the latest tick
  uint32_t lastSendTime;   // time of the tick that sent the last block
  uint32_t minTimeSec;     // earliest entry of the block being gathered
  uint32_t minTimeMilSec;
  uint32_t entryCount;
  uint32_t usedLength;     // bytes of entries gathered
  uint32_t firstFlag;      // 1: the next entry starts a new block
};

enum IvsSearchAddResult : int32_t {
  kIvsSearchAdded = 0,
  kIvsSearchBadLength = -1,  // entry length below 1 or above 799
  kIvsSearchNoRoom = -2,     // the entry does not fit the buffer: dropped
};

void IvsSearchInit(IvsSearchGather* g, uint8_t* buf, uint32_t size);

// The entry's own length: the signed 16-bit value at entry offset 4.
int32_t IvsSearchEntryLength(const uint8_t* entry);

// Adds one entry (time: seconds and milliseconds of the entry).
int32_t IvsSearchAddEntry(IvsSearchGather* g, const uint8_t* entry, uint32_t sec, uint32_t ms);

// Records `time` and tells whether a block is due: at least `interval` after the last
// send (unsigned difference, so wrapping and times past 2^31 do not hold blocks back)
// with entries gathered, or more than kIvsSearchFullAt bytes gathered.
bool IvsSearchTick(IvsSearchGather* g, uint32_t time, uint32_t interval);

// Finishes the block for a send time of sec.ms: zero padding, the head, *span.
// Returns the total length, or -1 when nothing is gathered or the send time lies
// before the earliest entry (the entries stay for a later block).
int32_t IvsSearchFinishBlock(IvsSearchGather* g, uint32_t sec, uint32_t ms, uint32_t* span);

// After the block went out: the next entry starts a new block.
void IvsSearchMarkSent(IvsSearchGather* g);
