/*
 * Runs the multiplexer on small synthetic pieces and reads the result back byte by byte. Mux
 * creates a handle in its own memory and Frame fills in a piece whose flags are still 0; a test
 * then sets headers, first, last or writePsm to choose which parts are written. Expected offsets
 * follow from the fixed sizes: a 20-byte pack header, a 24-byte system header in that variant,
 * then the map and the PES packets.
 */
#include "venc/pack/ps_mux.h"

#include <gtest/gtest.h>

#include <vector>

#include "venc/pack/crc32.h"

namespace {

// Holds the memory the handle lives in. h points into mem, so a copy of a Mux would still use the
// original's memory.
struct Mux {
  alignas(8) uint8_t mem[kPsMuxHandleSize];
  PsMuxHandle* h = nullptr;
  PsMuxCreateBlock block{};

  explicit Mux(uint32_t maxPes = 64000, uint32_t sysHeader = 0) {
    block.size = sizeof mem;
    block.memory = mem;
    PsMuxParam& p = block.param;
    p.streams = 0x1003;
    p.muxRate = 2097152;
    p.maxPesSize = maxPes;
    p.videoStreamType = 0x1B;
    p.audioStreamType = 0x90;
    p.privStreamType = 0xBD;
    // The five private descriptors 0x40 to 0x44, without the AVC timing descriptor, whose bit is
    // 0x20.
    p.descFlags = 0x1F;
    p.privMarks = 1;
    p.systemHeader = sysHeader;
    p.videoInfo.year = 2024;
    p.videoInfo.width = 704;
    p.videoInfo.height = 576;
    p.videoInfo.framePeriod = 3600;
    p.audioInfo = {0x7111, 320, 1, 8000, 8000};
    EXPECT_EQ(PSMUX_Create(&block, &h), kPackOk);
  }
};

// The frame keeps raw pointers into data and out, so both vectors must outlive it and must not be
// resized while it is in use.
PsMuxFrame Frame(uint32_t type, const std::vector<uint8_t>& data, std::vector<uint8_t>& out) {
  PsMuxFrame f{};
  f.frameType = type;
  f.data = data.data();
  f.dataLen = static_cast<uint32_t>(data.size());
  f.out = out.data();
  f.outSize = static_cast<uint32_t>(out.size());
  f.pts45k = 0x12345678;
  f.scr45k = 0x12345678;
  f.companyMark = 0x5158;
  f.dateTime = {2024, 5, 6, 7, 8, 9, 10};
  return f;
}

TEST(PsMux, MemSizeAndClamp) {
  uint32_t size = 0;
  EXPECT_EQ(PSMUX_GetMemSize(&size), kPackOk);
  EXPECT_EQ(size, 152u);
  EXPECT_EQ(PSMUX_GetMemSize(nullptr), kPackErrNull);
  Mux a(70000);
  EXPECT_EQ(a.block.param.maxPesSize, 65496u);
  EXPECT_EQ(a.h->maxPesSize, 65496u);
  Mux b(64001);
  EXPECT_EQ(b.block.param.maxPesSize, 64000u);
  // A zeroed block has no memory, so Create refuses it before looking at the size.
  PsMuxCreateBlock nul{};
  PsMuxHandle* h;
  EXPECT_EQ(PSMUX_Create(&nul, &h), kPackErrNull);
}

TEST(PsMux, TenByteAudioWithPts) {
  Mux m;
  std::vector<uint8_t> data(10, 0x55), out(256);
  PsMuxFrame f = Frame(PS_FRAME_AUDIO, data, out);
  f.headers = f.first = f.last = f.lastMark2 = 1;
  ASSERT_EQ(PSMUX_Process(m.h, &f), kPackOk);
  ASSERT_EQ(f.outLen, 28u);  // no pack header for audio without a map
  EXPECT_EQ(out[3], 0xC0);
  // The length field does not count the 6 bytes up to its own end: 28 - 6 = 22.
  EXPECT_EQ((out[4] << 8) | out[5], 22);
  EXPECT_EQ(out[6], 0x80 | 0x08 | 0x04);
  EXPECT_EQ(out[7], 0x80);
  EXPECT_EQ(out[8], 9);  // f + s = 5 + 4
  EXPECT_EQ(out[9] >> 4, 0x2);
  EXPECT_EQ(out[14], 0xFF);
  // The header's variable part is 9 bytes long from byte 9, so byte 17 is its last, directly
  // before the payload.
  EXPECT_EQ(out[17], 0xFD & ~0x01 & ~0x04);  // mark byte: first, last, frame end
  EXPECT_EQ(out[18], 0x55);
}

TEST(PsMux, KeyFrameHeadersMapAndSplit) {
  Mux m;
  std::vector<uint8_t> data(200000), out(300000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  PsMuxFrame f = Frame(PS_FRAME_VIDEO_KEY, data, out);
  f.headers = f.first = f.last = f.writePsm = 1;
  f.privValue = 0xA1B2C3D4;
  ASSERT_EQ(PSMUX_Process(m.h, &f), kPackOk);
  // Pack header, private-value variant.
  EXPECT_EQ(out[3], 0xBA);
  EXPECT_EQ(out[4] >> 6, 1);
  // Five 1 bits followed by the stuffing length 6 in three bits.
  EXPECT_EQ(out[13], 0xFE);
  EXPECT_EQ(out[16], 0xA1);
  EXPECT_EQ(out[19], 0xD4);
  // Map.
  size_t pos = 20;
  ASSERT_EQ(out[pos + 3], 0xBC);
  const uint32_t psmLen = (out[pos + 4] << 8 | out[pos + 5]) + 6;
  EXPECT_EQ(psmLen % 4, 0u);
  EXPECT_EQ(out[pos + 6], 0xE0);  // version 0
  EXPECT_EQ(Crc32Mpeg2(&out[pos], psmLen), 0u);  // the map with its CRC checks to 0
  // The date descriptor of 16 bytes and the company descriptor of 20, which puts the second tag at
  // 10 + 16 = 26.
  EXPECT_EQ((out[pos + 8] << 8) | out[pos + 9], 36);
  EXPECT_EQ(out[pos + 10], 0x40);
  EXPECT_EQ(out[pos + 26], 0x41);
  pos += psmLen;
  // PES packets: the first carries the PTS, mark 0xFD and data_alignment; all but the
  // last are maxPesSize bytes; the payload comes back whole.
  std::vector<uint8_t> back;
  int n = 0;
  while (pos < f.outLen) {
    ASSERT_EQ(pos % 4, 0u);
    ASSERT_EQ(out[pos + 3], 0xE0);
    const uint32_t len = (out[pos + 4] << 8 | out[pos + 5]) + 6;
    const uint32_t hl = out[pos + 8];
    const bool firstPes = n == 0;
    EXPECT_EQ((out[pos + 6] & 0x04) != 0, firstPes);
    EXPECT_EQ(out[pos + 7], firstPes ? 0x80 : 0x00);
    // hl counts the bytes after byte 8, so this index is the last byte of the PES header.
    const uint8_t mark = out[pos + 8 + hl];
    if (pos + len < f.outLen) {
      EXPECT_EQ(len, 64000u);
      EXPECT_EQ(mark, firstPes ? 0xFD : 0xFF);
    } else {
      EXPECT_EQ(len % 4, 0u);
      // lastMark2 is left at 0, so the test looks at bit 0 alone.
      EXPECT_EQ(mark & 1, 0);
    }
    back.insert(back.end(), &out[pos + 9 + hl], &out[pos + len]);
    pos += len;
    ++n;
  }
  // 63984 + 2 * 63989 bytes fill three packets, and the remaining 8038 go out in a fourth of 8052
  // bytes.
  EXPECT_EQ(n, 4);
  EXPECT_EQ(back, data);
}

TEST(PsMux, SystemHeaderVariant) {
  Mux m(64000, 1);
  std::vector<uint8_t> data(100, 1), out(1000);
  PsMuxFrame f = Frame(PS_FRAME_VIDEO_KEY, data, out);
  f.headers = f.first = f.last = f.writePsm = 1;
  f.privValue = 0x01020304;
  ASSERT_EQ(PSMUX_Process(m.h, &f), kPackOk);
  EXPECT_EQ(out[16], 0x01);  // privMarks: the private value in the stuffing
  EXPECT_EQ(out[23], 0xBB);
  EXPECT_EQ(out[29], 0x04);
  EXPECT_EQ(out[30], 0xE1);
  EXPECT_EQ(out[31], 0x7F);
  EXPECT_EQ(out[32], 0xE0);
  // The pack header ends at 20 and the system header at 44, where the map begins.
  EXPECT_EQ(out[44 + 3], 0xBC);
}

TEST(PsMux, VersionWraps) {
  Mux m;
  std::vector<uint8_t> data(10, 1), out(1000);
  // 33 maps run through versions 0 to 31 and show the return to 0 on the last one.
  for (int i = 0; i < 33; ++i) {
    PsMuxFrame f = Frame(PS_FRAME_VIDEO_KEY, data, out);
    f.headers = f.first = f.writePsm = 1;
    ASSERT_EQ(PSMUX_Process(m.h, &f), kPackOk);
    // Byte 26 is byte 6 of the map behind the 20-byte pack header.
    EXPECT_EQ(out[26], 0xE0 | (i & 0x1F));
  }
}

TEST(PsMux, RefusalsWriteNothing) {
  Mux m;
  std::vector<uint8_t> data(1000, 1), out(1200, 0xAA);
  // 6 is the first value past PS_FRAME_PRIVATE.
  PsMuxFrame f = Frame(6, data, out);
  f.outLen = 77;
  EXPECT_EQ(PSMUX_Process(m.h, &f), kPackErrType);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(PSMUX_Process(nullptr, &f), kPackErrNull);
  // Output too small: refused before it overflows, outLen left alone.
  f = Frame(PS_FRAME_VIDEO, data, out);
  f.outSize = 1011;  // the PES is 1,012 bytes (g = 1,011, three stuffing bytes)
  f.outLen = 77;
  EXPECT_EQ(PSMUX_Process(m.h, &f), kPackErrOverflow);
  EXPECT_EQ(f.outLen, 77u);
  EXPECT_EQ(out[0], 0xAA);
  // One more byte is enough for the same frame, and the refused call does not disturb this one
  // because Process sets the piece fields afresh.
  f.outSize = 1012;
  EXPECT_EQ(PSMUX_Process(m.h, &f), kPackOk);
  EXPECT_EQ(f.outLen, 1012u);
  // dataLen is still 1000 here; a null pointer is refused because there are bytes to read.
  f.data = nullptr;
  EXPECT_EQ(PSMUX_Process(m.h, &f), kPackErrNull);
}

}  // namespace
