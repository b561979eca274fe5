/*
 * Computes ring positions on the rule that equal read and write positions mean an empty ring.
 */
#include "core/pciv_ring.h"

int64_t PcivRingPlace(uint32_t ringLen, uint32_t* pRead, uint32_t* pWrite, uint32_t n) {
  uint32_t r = *pRead, w = *pWrite;
  if (r == w) {
    *pRead = *pWrite = 0;
    r = w = 0;
  }
  // Summed in 64 bits so that a large n cannot wrap around.
  uint64_t end = static_cast<uint64_t>(w) + n;
  if (w < r) return end < r ? static_cast<int64_t>(w) : kPcivNoRoomWrapped;
  if (end <= ringLen) return w;
  // Strictly less: filling up to the reader would make a full ring look empty.
  if (n < r) return 0;
  return kPcivNoRoomAtEnd;
}

bool PcivAckInSpan(uint32_t readPos, uint32_t writePos, uint32_t wrapEnd, uint32_t end) {
  if (end == readPos) return true;
  if (readPos <= writePos) return end > readPos && end <= writePos;
  return (end > readPos && end <= wrapEnd) || (end > 0 && end <= writePos);
}

uint32_t PcivPieceCount(uint32_t dataLen, uint32_t limit) {
  if (limit == 0) return 0;
  if (dataLen <= limit) return 1;
  return (dataLen + limit - 1) / limit;
}
