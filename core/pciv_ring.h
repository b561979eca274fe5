// Ring arithmetic of the PCIe transfer: where a window goes, which acknowledgement
// may move the read position, and how a record is cut into pieces. Pure functions;
// the transfer threads call them under their locks.
#pragma once

#include <cstdint>

// Room a staging buffer keeps beyond one piece: the largest piece is the buffer
// length less this.
inline constexpr uint32_t kPcivPieceReserve = 1024;

// The two kinds of "no room" PcivRingPlace gives.
inline constexpr int64_t kPcivNoRoomWrapped = -1;  // the wrapped writer would reach the reader
inline constexpr int64_t kPcivNoRoomAtEnd = -2;    // neither before the ring's end nor below the reader

// Where a window of n bytes goes in a ring of `ringLen` bytes whose host has
// acknowledged up to `readPos` and this chip written up to `writePos`. Returns the
// position, or one of the refusals above when there is no room. An empty ring
// (readPos == writePos) starts over at 0; *pRead and *pWrite are updated for that case.
int64_t PcivRingPlace(uint32_t ringLen, uint32_t* pRead, uint32_t* pWrite, uint32_t n);

// Whether an acknowledgement ending at `end` lies within what was written and not yet
// acknowledged: after `readPos` up to `writePos`, or, once the writer has wrapped
// (writePos < readPos), up to `wrapEnd` (the end of the last window before the wrap)
// and from the ring's start up to `writePos`. An end equal to `readPos` repeats the
// last acknowledgement and lies within too.
bool PcivAckInSpan(uint32_t readPos, uint32_t writePos, uint32_t wrapEnd, uint32_t end);

// Pieces of a record of `dataLen` bytes with a piece limit of `limit` bytes: every
// piece but the last carries `limit` bytes.
uint32_t PcivPieceCount(uint32_t dataLen, uint32_t limit);
