// The 40-byte header in front of every result handed to the data sink.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/wire/sys_time.h"

inline constexpr uint32_t kDataBlockMagic = 0xDB1BD987;

struct DataBlockHeader {
  uint32_t magic;
  uint8_t byte4;     // given by the caller
  uint8_t chan;
  uint16_t dataType; // AnalyseDataType
  uint32_t word8;    // given by the caller
  SysTime time;
  uint32_t extra1;
  uint32_t extra2;
  uint32_t dataLen;
};
static_assert(sizeof(DataBlockHeader) == 40);
static_assert(offsetof(DataBlockHeader, chan) == 5);
static_assert(offsetof(DataBlockHeader, dataType) == 6);
static_assert(offsetof(DataBlockHeader, word8) == 8);
static_assert(offsetof(DataBlockHeader, time) == 12);
static_assert(offsetof(DataBlockHeader, extra1) == 28);
static_assert(offsetof(DataBlockHeader, extra2) == 32);
static_assert(offsetof(DataBlockHeader, dataLen) == 36);
