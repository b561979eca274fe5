// The decoder's board tables: the decode budget, the buffer sizes, the stream
// limits and the memory zones of the VDEC channels. Pure functions of the board
// words, used by the decoder start-up and the channel creation.
#pragma once

#include <cstdint>

// Payload types of the decoded streams.
inline constexpr uint32_t kDecTypeH264 = 96;
inline constexpr uint32_t kDecTypeMpeg4 = 230;
inline constexpr uint32_t kDecTypeMjpeg = 1002;

// The decode budget of a board (units of the load formula: w x h x 3/2 x fps / 64).
uint32_t DecodeAbilityFor(uint32_t viType, uint32_t machineType, uint32_t maxD1EncChns);

// Where a decoder buffer lives.
enum class DecMem : uint8_t { kHeap, kMmz };

struct DecBufferPlan {
  uint32_t inputRingSize;  // the host's input ring of a decode channel
  uint32_t frameRingSize;
  DecMem frameRingMem;
  uint32_t jointBufSize;
  DecMem jointBufMem;
};

// Buffers of decode channel `chan` on board `viType`.
DecBufferPlan DecBuffersFor(uint32_t viType, uint32_t chan);

// 0 when a VDEC channel can decode `enType` at this size, else -2.
int32_t CheckDecStreamLimits(uint32_t enType, uint32_t width, uint32_t height);

// The stream buffer of a VDEC channel (`u32BufSize`).
uint32_t DecVdecBufSize(uint32_t viType, uint32_t width, uint32_t height, bool cameraStream);

// The media-memory zone of VDEC channel `vdecChn` without zone records: nullptr
// for the default zone, else "ddr1".
const char* DecVdecZoneFor(uint32_t viType, uint32_t vdecChn);

// The four "vdec%d" zone records of the board variant that has them.
inline constexpr uint32_t kVdecZoneRecCnt = 4;
inline constexpr uint32_t kVdecZoneFree = 255;
struct VdecZoneRec {
  uint32_t vdecChn;
  uint32_t chanIdx;
  uint32_t inUse;
};
void VdecZoneRecsInit(VdecZoneRec* recs);
// Picks the record of channel `chanIdx` (camera streams try record 0 first) and
// marks it used by `vdecChn`; returns the record number or -1 for the default zone.
int32_t VdecZoneRecTake(VdecZoneRec* recs, uint32_t chanIdx, bool cameraStream, uint32_t vdecChn);
// Frees every record that names channel `chanIdx`.
void VdecZoneRecFree(VdecZoneRec* recs, uint32_t chanIdx);

// The pool of VPSS groups kept for decoder output.
inline constexpr uint32_t kVdecVpssPoolMax = 128;
struct VdecVpssPoolEntry {
  uint32_t inUse;
  uint32_t group;
};
struct VdecVpssPool {
  uint32_t count;
  VdecVpssPoolEntry entry[kVdecVpssPoolMax];
};
// The group of the first free entry, marked used; -1 when none is free.
int32_t VdecVpssPoolGet(VdecVpssPool* pool);
// 0 after freeing the first entry holding `group`; -1 when none has it or the
// group number is out of range.
int32_t VdecVpssPoolRelease(VdecVpssPool* pool, uint32_t group);
// The pool size of the board (display mode = DspInitPara word at 0x50).
uint32_t VdecVpssPoolSize(uint32_t viType, uint32_t dispMode, uint32_t decChanCnt, uint32_t ipcChanCnt);
