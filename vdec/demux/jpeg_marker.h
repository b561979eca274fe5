// JpegMarker: the JPEG header that the RTP unpacker writes in front of the first
// fragment of an RTP/JPEG frame (RFC 2435): standard Huffman tables (ISO/IEC 10918-1
// Tables K.3 to K.6), quantization tables from the Q factor or in-band data.
#pragma once

#include <cstdint>

enum JpegHuffIndex : uint32_t {
  JPEG_HUFF_DC_LUMA = 0,
  JPEG_HUFF_DC_CHROMA = 1,
  JPEG_HUFF_AC_LUMA = 2,
  JPEG_HUFF_AC_CHROMA = 3,
};

struct JpegHuffTable {
  uint8_t counts[17];  // counts[1..16]: codes of each length
  uint8_t symbols[256];
  uint32_t numSymbols;
};

// Code and length of every symbol of one table (ISO/IEC 10918-1 Annex C).
struct JpegDerivedTable {
  uint16_t code[256];
  uint8_t size[256];
};

struct JpegTables {
  JpegHuffTable huff[4];  // JpegHuffIndex order
  JpegDerivedTable derived[4];
  uint16_t lumaQuant[64];    // natural (row) order
  uint16_t chromaQuant[64];  // natural (row) order
  uint32_t quantQ;           // Q the tables were computed for; 0 = in-band tables
};

// RFC 2435 sampling of the type field (type & 63): 0 is 4:2:2, 1 is 4:2:0.
enum JpegRtpType : uint32_t {
  JPEG_RTP_YUV422 = 0,
  JPEG_RTP_YUV420 = 1,
};

inline constexpr uint32_t kJpegHeaderLen = 618;   // without a restart interval
inline constexpr uint32_t kJpegDriLen = 6;

// natural-order index of the k-th zigzag coefficient
extern const uint8_t kJpegZigzag[64];

// Fills the Huffman tables and their derived code tables and the Q 50 quantization
// tables; false when a table is inconsistent (the fixed tables never are).
bool JpegTablesInit(JpegTables* t);

// Builds the derived code table of one Huffman table by Annex C; false when the
// counts total above 256, a code does not fit its length or a symbol is out of range.
bool jpeg_make_c_derived_tbl(const JpegHuffTable* table, JpegDerivedTable* derived, bool isDc);

// The quantization tables for an RFC 2435 Q factor of 1 to 99.
void JpegMakeQuantTables(JpegTables* t, uint32_t q);

// Writes SOI, COM, two DQT, SOF0, DRI when restartInterval is non-zero, four DHT and
// SOS for a picture of width x height and the given RTP type; returns the bytes
// written, or 0 when they do not fit cap.
uint32_t JpegMarkerBuildHeader(const JpegTables* t, uint8_t* out, uint32_t cap, uint32_t width,
                               uint32_t height, uint32_t type, uint32_t restartInterval);
