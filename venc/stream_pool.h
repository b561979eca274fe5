// The stream pools on the chip with dspIdx 0: per encode record a net pool (a ring
// that is simply overwritten, with a running byte count) and, for the main streams
// of local channels and cameras, a record pool (a ring with a read position, a
// key-frame index and overflow bookkeeping). The descriptors lie in DspInitPara and
// the rings in memory shared with the reader.
//
// Lock order: the stream-pack lock, then one pool's lock.
#pragma once

#include <cstdint>

#include "core/wire/dsp_init_para.h"
#include "core/wire/sys_time.h"

struct PoolFrameInfo {
  SysTime sysTime;
  uint32_t pts45k;  // PTS / 2 in 45 kHz units
  uint32_t bVideo;
  uint32_t ptsLow, ptsHigh;  // microseconds
  uint32_t lengthWord;       // (length << 1) | 1, or 0
};
static_assert(sizeof(PoolFrameInfo) == 36);

inline constexpr uint32_t kNetPoolLapStep = 16777216;
inline constexpr uint32_t kRecPoolMargin = 4096;
inline constexpr uint32_t kStreamKindVideoOnly = 0x1001;

int32_t InitStreamPool();
int32_t SendStreamToNetPool(int32_t record, const void* data, uint32_t len, int32_t countFrame);
int32_t SendStreamToRecPool(int32_t record, const char* data, uint32_t len, int32_t recordType, PoolFrameInfo info);
int32_t SendStreamToKorvanPool(int32_t record, const char* data, uint32_t len, int32_t recordType, PoolFrameInfo info);
void NoteRecPoolOverflow(int32_t record, int64_t ptsMicroseconds);

// The pure ring steps, on a descriptor and its mapped ring (tests and the writers).
// Net pool: copies when enabled and len is below the size; counts a frame on request.
void NetPoolWrite(NetPoolDesc* d, uint8_t* ring, const void* data, uint32_t len, bool countFrame);
// Free bytes of a record pool.
uint32_t RecPoolFree(const RecPoolDesc* d);
// Copies a frame at the write position and updates the index and last-frame fields.
void RecPoolPut(RecPoolDesc* d, uint8_t* ring, const char* data, uint32_t len, int32_t recordType,
                const PoolFrameInfo& info, bool keyIndexed);
