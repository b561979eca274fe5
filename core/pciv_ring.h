// Ring arithmetic of the PCIe transfer: where a window goes, and how a record is cut
// into pieces. Pure functions; the transfer threads call them under their locks.
#pragma once

#include <cstdint>

// Room a staging buffer keeps beyond one piece: the largest piece is the buffer
// length less this.
inline constexpr uint32_t kPcivPieceReserve = 1024;

// Where a window of n bytes goes in a ring of `ringLen` bytes whose host has
// acknowledged up to `readPos` and this chip written up to `writePos`. Returns the
// position, or -1 when there is no room. An empty ring (readPos == writePos)
// starts over at 0; *pRead and *pWrite are updated for that case.
int64_t PcivRingPlace(uint32_t ringLen, uint32_t* pRead, uint32_t* pWrite, uint32_t n);

// Pieces of a record of `dataLen` bytes with a piece limit of `limit` bytes: every
// piece but the last carries `limit` bytes.
uint32_t PcivPieceCount(uint32_t dataLen, uint32_t limit);
