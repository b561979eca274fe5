// The head of every record sent through the PCIe transfer; the data follows it.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t PCIV_STREAM_MAGIC = 0x55555555;

struct PcivStreamHead {
  uint32_t magic;          // PCIV_STREAM_MAGIC
  uint32_t producer4;      // the producer's
  uint32_t dataLen;        // data bytes of this piece, a multiple of 4
  uint8_t producer12[12];  // the producer's
  uint32_t chan;           // encode record index; selects the hold rule
  uint32_t written;        // 1 once the head is written
  uint32_t flags;          // the producer's; bit 0 marks the first piece when markPieces is 1
  uint32_t firstPiece;     // 1 on the first piece of a record
  uint32_t lastPiece;      // 1 on the last piece of a record
  uint32_t markPieces;     // piece-marking switch for bit 0 of flags
  uint8_t producer48[76];  // the producer's
  uint32_t release;        // non-zero releases a held flush
  uint8_t producer128[40]; // the producer's
};
static_assert(sizeof(PcivStreamHead) == 168);
static_assert(offsetof(PcivStreamHead, dataLen) == 8);
static_assert(offsetof(PcivStreamHead, chan) == 24);
static_assert(offsetof(PcivStreamHead, written) == 28);
static_assert(offsetof(PcivStreamHead, flags) == 32);
static_assert(offsetof(PcivStreamHead, firstPiece) == 36);
static_assert(offsetof(PcivStreamHead, lastPiece) == 40);
static_assert(offsetof(PcivStreamHead, markPieces) == 44);
static_assert(offsetof(PcivStreamHead, producer48) == 48);
static_assert(offsetof(PcivStreamHead, release) == 124);
static_assert(offsetof(PcivStreamHead, producer128) == 128);

// The four transfer channels and their ring (and staging buffer) sizes.
enum PcivSendType : uint32_t {
  PCIV_SEND_STREAM = 0,  // packed streams and analysis data, 4 MB
  PCIV_SEND_AUDIO1 = 1,  // audio, 20 KB
  PCIV_SEND_AUDIO2 = 2,  // audio, 10 KB
  PCIV_SEND_JPEG = 3,    // JPEG pictures, 2 MB
};
inline constexpr uint32_t kPcivRingSize[4] = {4u << 20, 20u << 10, 10u << 10, 2u << 20};
