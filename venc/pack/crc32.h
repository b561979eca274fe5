// CRC-32/MPEG-2: polynomial 0x04C11DB7, initial value all ones, no final inversion, bits
// taken most significant first. Used by the program stream map, the TS sections and
// the watermark check block.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC itself ("123456789" gives 0x0376E6E7).
uint32_t Crc32Mpeg2(const uint8_t* data, size_t len);

// The CRC with its four bytes in reverse order, so that a little-endian 32-bit store
// lays it down big-endian ("123456789" gives 0xE7E67603).
uint32_t CalcCrc32(const uint8_t* data, size_t len);
