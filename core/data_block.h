// Filling the header in front of results for the data sink, and printing failed binds.
#pragma once

#include <cstdint>

#include "core/wire/data_block_header.h"

void InitDataBlockHeader(DataBlockHeader* pHead, uint32_t len, uint16_t dataType, uint8_t chan, uint8_t byte4,
                         uint32_t word8, const SysTime* pTime);
void InitDataBlockHeaderEx(DataBlockHeader* pHead, uint32_t len, uint16_t dataType, uint8_t chan, uint8_t byte4,
                           uint32_t word8, const SysTime* pTime, uint32_t extra1, uint32_t extra2);

void PrintBindErr(const char* text, int32_t ret, int32_t srcMod, int32_t srcDev, int32_t srcChn, int32_t dstMod,
                  int32_t dstDev, int32_t dstChn);
