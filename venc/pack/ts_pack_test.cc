/*
 * Packs synthetic frames and checks the resulting transport stream bytes: tables, PES cutting,
 * stuffing, continuity counters and refusals. Each test creates its own packer, so the counters
 * start at zero, and points a frame at buffers it owns. Expected offsets follow the packet layout:
 * 4 header bytes, an adaptation field behind its length byte, then payload.
 */
#include "venc/pack/ts_pack.h"

#include <gtest/gtest.h>

#include <vector>

#include "venc/pack/crc32.h"

namespace {

// Create places the handle inside mem, so h points into this object; a copied Ts would still use
// the first one's memory.
struct Ts {
  alignas(8) uint8_t mem[kTsPackHandleSize];
  TsPackHandle* h = nullptr;
  explicit Ts(uint8_t kind = TS_KIND_VIDEO_AUDIO) {
    TsPackParam p{kind, 0x90, 0x1B, 0, 1 << 20, 0, mem};
    EXPECT_EQ(TSPACK_GetMemSize(&p), kPackOk);
    EXPECT_EQ(p.handleSize, 24u);
    EXPECT_EQ(TSPACK_Create(&p, &h), kPackOk);
  }
};

// The frame borrows both vectors' storage, so they must outlive it and not be resized.
TsPackFrame Frame(uint32_t kind, bool key, const std::vector<uint8_t>& d, std::vector<uint8_t>& o) {
  TsPackFrame f{};
  f.kind = kind;
  f.keyFrame = key;
  f.pts45k = f.pcr45k = 90000;
  f.data = d.data();
  f.dataLen = static_cast<uint32_t>(d.size());
  f.out = o.data();
  f.outSize = static_cast<uint32_t>(o.size());
  return f;
}

uint16_t Pid(const uint8_t* p) { return ((p[1] & 0x1F) << 8) | p[2]; }

TEST(TsPack, KeyFrameTablesAndPes) {
  Ts t;
  std::vector<uint8_t> data(20000), out(40000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  TsPackFrame f = Frame(TS_FRAME_VIDEO, true, data, out);
  ASSERT_EQ(TSPACK_Process(t.h, &f), kPackOk);
  ASSERT_EQ(f.outLen % 188, 0u);
  // PAT and PMT, both with a section whose CRC checks.
  EXPECT_EQ(Pid(&out[0]), 0);
  EXPECT_EQ(out[4], 166);
  // The section starts at 4 + 1 + 166 + 1 = 172. The CRC over its 12 bytes and their stored CRC
  // comes to 0 when they agree.
  EXPECT_EQ(Crc32Mpeg2(&out[172], 16), 0u);
  EXPECT_EQ(Pid(&out[188]), 0x20);
  EXPECT_EQ(out[188 + 4], 156);
  EXPECT_EQ(out[188 + 164], 23);  // section_length
  EXPECT_EQ(Crc32Mpeg2(&out[188 + 162], 26), 0u);
  // PES: three of them; payload comes back whole.
  std::vector<uint8_t> es;
  int starts = 0;
  for (size_t pos = 376; pos < f.outLen; pos += 188) {
    const uint8_t* p = &out[pos];
    ASSERT_EQ(p[0], 0x47);
    ASSERT_EQ(Pid(p), 0x21);
    size_t off = 4;
    // The adaptation field's length byte does not count itself, hence the extra 1.
    if (p[3] & 0x20) off += 1 + p[4];
    if (pos == 376) {
      EXPECT_EQ(p[4], 7);
      EXPECT_EQ(p[5], 0x70);
      EXPECT_EQ(p[10], 0x7E);
    }
    es.insert(es.end(), p + off, p + 188);
    if (p[1] & 0x40) ++starts;
  }
  // The first PES takes 8088 - 15 = 8073 bytes and the second 8088 - 10 = 8078, which leaves 3849
  // for the third.
  EXPECT_EQ(starts, 3);
  // Walk the PES packets in the gathered bytes.
  size_t pos = 0;
  std::vector<uint8_t> back;
  std::vector<uint32_t> sizes;
  while (pos < es.size()) {
    ASSERT_EQ(es[pos + 2], 1);
    const uint32_t len = (es[pos + 4] << 8 | es[pos + 5]) + 6;
    const uint32_t hl = es[pos + 8];
    EXPECT_EQ(es[pos + 6], 0x84);
    // The last header byte is the stuffing byte; 0xFE there marks the final PES of the frame.
    EXPECT_EQ(es[pos + 8 + hl], pos + len == es.size() ? 0xFE : 0xFF);
    back.insert(back.end(), &es[pos + 9 + hl], &es[pos + len]);
    sizes.push_back(len);
    pos += len;
  }
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_EQ(sizes[0], 8088u);
  EXPECT_EQ(sizes[1], 8088u);
  EXPECT_EQ(back, data);
}

TEST(TsPack, HundredByteAudioFitsOnePacket) {
  Ts t;
  std::vector<uint8_t> data(100, 0x33), out(188);
  TsPackFrame f = Frame(TS_FRAME_AUDIO, false, data, out);
  ASSERT_EQ(TSPACK_Process(t.h, &f), kPackOk);
  ASSERT_EQ(f.outLen, 188u);
  EXPECT_EQ(Pid(&out[0]), 0x22);
  EXPECT_EQ(out[1] & 0x40, 0x40);
  // The PES has 15 + 100 = 115 bytes for a room of 182, so 67 are stuffed after the flags byte and
  // the payload starts at 4 + 1 + 68 = 73.
  EXPECT_EQ(out[4], 1 + 67);
  EXPECT_EQ(out[5], 0x40);
  EXPECT_EQ(out[73 + 3], 0xC0);  // PES of 15 header bytes after the adaptation field
  EXPECT_EQ(out[73 + 15], 0x33);
}

TEST(TsPack, VideoOnlyPmtAndTableCounters) {
  Ts t(TS_KIND_VIDEO);
  std::vector<uint8_t> data(10, 1), out(188 * 3);
  // Twenty rounds take the 4-bit counters past their wrap: round 16 expects 0 again. Each frame's
  // PES of 25 bytes needs just one packet.
  for (int i = 0; i < 20; ++i) {
    TsPackFrame f = Frame(TS_FRAME_VIDEO, true, data, out);
    ASSERT_EQ(TSPACK_Process(t.h, &f), kPackOk);
    EXPECT_EQ(out[188 + 4], 161);
    EXPECT_EQ(out[188 + 169], 18);
    EXPECT_EQ(Crc32Mpeg2(&out[188 + 167], 21), 0u);
    // PAT, PMT and video each count on their own PID.
    EXPECT_EQ(out[3] & 0x0F, i & 0x0F);
    EXPECT_EQ(out[188 + 3] & 0x0F, i & 0x0F);
    EXPECT_EQ(out[376 + 3] & 0x0F, i & 0x0F);
  }
}

TEST(TsPack, OneByteShortUsesEmptyAdaptationField) {
  Ts t;
  // Second packet of the frame: a PES of 10 + 173 bytes would leave 1 byte missing.
  // First packet carries 184 - 8 = 176 bytes (15 header + 161 data).
  std::vector<uint8_t> data(161 + 183, 2), out(188 * 4);
  // All 344 bytes fit one PES, so the second packet holds the remaining 183 and no PES header. The
  // length byte alone fills the gap, which leaves a field of length 0 without flags.
  TsPackFrame f = Frame(TS_FRAME_VIDEO, false, data, out);
  ASSERT_EQ(TSPACK_Process(t.h, &f), kPackOk);
  ASSERT_EQ(f.outLen, 376u);
  EXPECT_EQ(out[188 + 3] & 0x30, 0x30);
  EXPECT_EQ(out[188 + 4], 0);
}

TEST(TsPack, SmallOutputRefused) {
  Ts t;
  std::vector<uint8_t> data(10, 1), out(187, 0xAA);
  TsPackFrame f = Frame(TS_FRAME_AUDIO, false, data, out);
  EXPECT_EQ(TSPACK_Process(t.h, &f), kPackErrOverflow);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(TSPACK_Process(nullptr, &f), kPackErrNull);
  std::vector<uint8_t> big(1000, 1), out2(188 * 3);
  f = Frame(TS_FRAME_VIDEO, true, big, out2);
  EXPECT_EQ(TSPACK_Process(t.h, &f), kPackErrOverflow);  // PAT + PMT + 1 of 6 packets
}

// Pieces the packer cannot read are refused before anything is written.
TEST(TsPack, BadPiecesRefused) {
  Ts t;
  std::vector<uint8_t> data(10, 1), out(188 * 4, 0xAA);
  const TsPackPiece noData[] = {{data.data(), 10}, {nullptr, 5}};
  // After 0xFFFFFFF0 only 15 more fit in 32 bits, so 0x20 is refused. The lengths are summed
  // before any data is read.
  const TsPackPiece tooLong[] = {{data.data(), 0xFFFFFFF0u}, {data.data(), 0x20}};
  struct Case {
    const TsPackPiece* pieces;
    uint32_t count;
    int32_t want;
  } cases[] = {{nullptr, 1, kPackErrNull}, {noData, 2, kPackErrNull}, {tooLong, 2, kPackErrParam}};
  for (const Case& c : cases) {
    TsPackFrame f = Frame(TS_FRAME_VIDEO, true, data, out);
    EXPECT_EQ(TSPACK_ProcessPieces(t.h, &f, c.pieces, c.count), c.want);
    EXPECT_EQ(f.outLen, 0u);
    EXPECT_EQ(out[0], 0xAA);
  }
}

}  // namespace
