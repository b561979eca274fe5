/*
 * Zeroes a caller's header and writes the magic and the given values into it; the short form goes
 * through the long one with both extra words 0. A separate helper prints one line about a failed
 * bind. Nothing is kept between calls.
 */
#include "core/data_block.h"

#include <cstdio>

void InitDataBlockHeaderEx(DataBlockHeader* pHead, uint32_t len, uint16_t dataType, uint8_t chan, uint8_t byte4,
                           uint32_t word8, const SysTime* pTime, uint32_t extra1, uint32_t extra2) {
  if (!pHead) return;
  *pHead = {};
  pHead->magic = kDataBlockMagic;
  pHead->byte4 = byte4;
  pHead->chan = chan;
  pHead->dataType = dataType;
  pHead->word8 = word8;
  // Without a time the field keeps the zeros of the reset above.
  if (pTime) pHead->time = *pTime;
  pHead->extra1 = extra1;
  pHead->extra2 = extra2;
  pHead->dataLen = len;
}

void InitDataBlockHeader(DataBlockHeader* pHead, uint32_t len, uint16_t dataType, uint8_t chan, uint8_t byte4,
                         uint32_t word8, const SysTime* pTime) {
  InitDataBlockHeaderEx(pHead, len, dataType, chan, byte4, word8, pTime, 0, 0);
}

void PrintBindErr(const char* text, int32_t ret, int32_t srcMod, int32_t srcDev, int32_t srcChn, int32_t dstMod,
                  int32_t dstDev, int32_t dstChn) {
  // The space is printed only after a text, so a null text starts the line at "ret=".
  constexpr const char* kFmt = "%s%sret=%#x,src: ModId %d DevId %d ChnId %d ,dest: ModId %d DevId %d ChnId %d\n";
  printf(kFmt, text ? text : "", text ? " " : "", ret, srcMod, srcDev, srcChn, dstMod, dstDev, dstChn);
}
