/*
 * Builds the tables and the header bytes that turn bare JPEG scan data into a decodable picture.
 * JpegTablesInit has to run first: it loads the four standard Huffman tables, derives their codes
 * and sets the quantisers for quality 50. JpegMakeQuantTables can then change the quality without
 * touching the Huffman tables. JpegMarkerBuildHeader only reads the tables and writes everything
 * from the start of the image to the scan header, so the entropy-coded data can follow directly.
 */
#include "vdec/demux/jpeg_marker.h"

#include <cstring>

#include "venc/pack/byte_io.h"

// Maps a position in the zigzag scan to its row-by-row index: entry 2 is 8, the first coefficient
// of the second row.
const uint8_t kJpegZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

namespace {

// Tables K.1 and K.2, natural order.
constexpr uint8_t kLumaBase[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr uint8_t kChromaBase[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Tables K.3 to K.6: code counts of lengths 1 to 16, then the symbols.
constexpr uint8_t kDcLumaCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kDcChromaCounts[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr uint8_t kDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// The counts must add up to the number of symbols: 37 codes of up to 15 bits and 0x7d = 125 of 16
// bits make 162.
constexpr uint8_t kAcLumaCounts[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr uint8_t kAcLumaSymbols[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
constexpr uint8_t kAcChromaCounts[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr uint8_t kAcChromaSymbols[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

struct HuffSource {
  const uint8_t* counts;
  const uint8_t* symbols;
  uint32_t numSymbols;
};
// JpegTablesInit copies row i into huff[i], so the rows have to stand in the order of the
// JpegHuffIndex values.
constexpr HuffSource kHuffSources[4] = {
    {kDcLumaCounts, kDcSymbols, 12},
    {kDcChromaCounts, kDcSymbols, 12},
    {kAcLumaCounts, kAcLumaSymbols, 162},
    {kAcChromaCounts, kAcChromaSymbols, 162},
};

// DHT class/identifier byte of each table, in the order the header writes them.
struct DhtOrder {
  // The table to take from huff. It is named explicitly because the header alternates DC and AC,
  // unlike the storage order.
  JpegHuffIndex index;
  uint8_t classId;
};
constexpr DhtOrder kDhtOrder[4] = {
    {JPEG_HUFF_DC_LUMA, 0x00},
    {JPEG_HUFF_AC_LUMA, 0x10},
    {JPEG_HUFF_DC_CHROMA, 0x01},
    {JPEG_HUFF_AC_CHROMA, 0x11},
};

constexpr char kComment[] = "quarnelix";

// Scales by a percentage with rounding: 16 at 50 gives 850 / 100 = 8. At 2 it would give 0, which
// is no valid divisor and becomes 1; the upper limit of 255 keeps each entry in the single byte
// that PutDqt writes.
void ScaleTable(const uint8_t* base, uint32_t scale, uint16_t* out) {
  for (int i = 0; i < 64; ++i) {
    uint32_t v = (base[i] * scale + 50) / 100;
    out[i] = static_cast<uint16_t>(v < 1 ? 1 : v > 255 ? 255 : v);
  }
}

void PutDqt(pack::ByteWriter& w, uint32_t id, const uint16_t* natural) {
  w.PutBe16(0xFFDB);
  // 0x43 = 67 bytes: 2 for the length itself, 1 for the identifier and 64 entries.
  w.PutBe16(0x43);
  w.Put8(id);
  for (int k = 0; k < 64; ++k) w.Put8(natural[kJpegZigzag[k]]);
}

}  // namespace

// Assigns canonical Huffman codes: consecutive within a length, doubled on the step to the next.
// The luminance DC counts give 00, then 010 to 110, then 1110. False means a table that is not a
// valid prefix code or a symbol that is repeated or out of range.
bool jpeg_make_c_derived_tbl(const JpegHuffTable* table, JpegDerivedTable* derived, bool isDc) {
  // One more than the 256 possible codes, for the zero that ends the list.
  uint8_t sizes[257];
  uint32_t p = 0;
  for (uint32_t len = 1; len <= 16; ++len) {
    uint32_t count = table->counts[len];
    if (p + count > 256) return false;
    while (count--) sizes[p++] = static_cast<uint8_t>(len);
  }
  sizes[p] = 0;
  uint32_t numSymbols = p;
  uint16_t codes[256];
  uint32_t code = 0, si = sizes[0];
  p = 0;
  while (sizes[p] != 0) {
    while (sizes[p] == si) codes[p++] = static_cast<uint16_t>(code++);
    // Equality is refused as well: it means that the code of all ones was used, which JPEG
    // reserves.
    if (code >= (1u << si)) return false;  // a code does not fit its length
    code <<= 1;
    ++si;
  }
  // A size of 0 marks a symbol without a code, and the loop below relies on it to detect
  // duplicates.
  std::memset(derived, 0, sizeof(*derived));
  uint32_t maxSymbol = isDc ? 15 : 255;
  for (p = 0; p < numSymbols; ++p) {
    uint32_t s = table->symbols[p];
    if (s > maxSymbol || derived->size[s] != 0) return false;
    derived->code[s] = codes[p];
    derived->size[s] = sizes[p];
  }
  return true;
}

void JpegMakeQuantTables(JpegTables* t, uint32_t q) {
  // Quality 0 would divide by zero below.
  if (q < 1) q = 1;
  if (q > 99) q = 99;
  // Quality 25 gives 200 percent, 50 gives 100 and 75 gives 50, so a higher quality means finer
  // steps.
  uint32_t scale = q < 50 ? 5000 / q : 200 - 2 * q;
  ScaleTable(kLumaBase, scale, t->lumaQuant);
  ScaleTable(kChromaBase, scale, t->chromaQuant);
  t->quantQ = q;
}

bool JpegTablesInit(JpegTables* t) {
  for (uint32_t i = 0; i < 4; ++i) {
    JpegHuffTable& h = t->huff[i];
    std::memset(&h, 0, sizeof(h));
    // Shifted by one so that counts[len] holds the number of codes of len bits; counts[0] stays 0.
    std::memcpy(h.counts + 1, kHuffSources[i].counts, 16);
    std::memcpy(h.symbols, kHuffSources[i].symbols, kHuffSources[i].numSymbols);
    h.numSymbols = kHuffSources[i].numSymbols;
    bool isDc = i == JPEG_HUFF_DC_LUMA || i == JPEG_HUFF_DC_CHROMA;
    if (!jpeg_make_c_derived_tbl(&h, &t->derived[i], isDc)) return false;
  }
  JpegMakeQuantTables(t, 50);
  return true;
}

uint32_t JpegMarkerBuildHeader(const JpegTables* t, uint8_t* out, uint32_t cap, uint32_t width,
                               uint32_t height, uint32_t type, uint32_t restartInterval) {
  pack::ByteWriter w(out, cap);
  w.PutBe16(0xFFD8);
  w.PutBe16(0xFFFE);
  // The segment length includes its own two bytes but not the string's terminating zero.
  w.PutBe16(2 + sizeof(kComment) - 1);
  w.PutBytes(kComment, sizeof(kComment) - 1);
  PutDqt(w, 0, t->lumaQuant);
  PutDqt(w, 1, t->chromaQuant);
  w.PutBe16(0xFFC0);
  // 8 fixed bytes and 3 for each of the 3 components. The height comes before the width.
  w.PutBe16(17);
  w.Put8(8);
  w.PutBe16(height);
  w.PutBe16(width);
  w.Put8(3);
  // Component 0 (luminance) 2x1 for 4:2:2 or 2x2 for 4:2:0, table 0; the two chroma
  // components 1x1, table 1.
  w.Put8(0);
  // The mask removes bit 6, which in RTP JPEG types signals restart markers and says nothing about
  // the sampling.
  w.Put8((type & 63) == JPEG_RTP_YUV422 ? 0x21 : 0x22);
  w.Put8(0);
  for (uint32_t c = 1; c <= 2; ++c) {
    w.Put8(c);
    w.Put8(0x11);
    w.Put8(1);
  }
  // An interval of 0 means no restart markers, and the segment is left out.
  if (restartInterval != 0) {
    w.PutBe16(0xFFDD);
    w.PutBe16(4);
    w.PutBe16(restartInterval);
  }
  for (const DhtOrder& d : kDhtOrder) {
    const JpegHuffTable& h = t->huff[d.index];
    w.PutBe16(0xFFC4);
    // 2 length bytes, 1 class byte and 16 counts, then the symbols: 31 for a DC table, 181 for an
    // AC table.
    w.PutBe16(19 + h.numSymbols);
    w.Put8(d.classId);
    w.PutBytes(h.counts + 1, 16);
    w.PutBytes(h.symbols, h.numSymbols);
  }
  // The component numbers 0, 1 and 2 must match those in the frame header above. Component 0 uses
  // Huffman tables 0, the chroma components tables 1.
  static constexpr uint8_t kSos[14] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x00, 0x00,
                                       0x01, 0x11, 0x02, 0x11, 0x00, 0x3F, 0x00};
  w.PutBytes(kSos, sizeof(kSos));
  // Space is checked once for the whole header. On 0, out may already hold part of it.
  return w.Ok() ? static_cast<uint32_t>(w.Pos()) : 0;
}
