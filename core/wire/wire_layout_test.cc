// Byte layout of the link and transfer heads, built for the PC and for 32-bit ARM, so
// that both targets put every field where the host chip reads it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/wire/data_block_header.h"
#include "core/wire/dsp_init_para.h"
#include "core/wire/le.h"
#include "core/wire/pciv_msg_head.h"
#include "core/wire/pciv_stream_head.h"
#include "core/wire/slave_init_para.h"
#include "core/wire/sys_time.h"
#include "core/wire/task_status_wire.h"

namespace {

// Copies a struct's raw memory into a byte vector, which the layout tests then check at literal
// offsets, either byte by byte or through the little-endian readers. The readers themselves are
// checked by a round trip, and the last test checks the piece counts of the two large blocks. The
// copy includes padding, so whole-vector comparisons suit only structs without any.
template <typename T>
std::vector<uint8_t> Bytes(const T& v) {
  std::vector<uint8_t> b(sizeof(T));
  std::memcpy(b.data(), &v, sizeof(T));
  return b;
}

TEST(WireLayout, LinkMessageHeadAndBodiesAreLittleEndianWords) {
  // Four different bytes in RetVal make the order visible: 0x01020304 must come out as 4, 3, 2, 1.
  PcivMsgHead h{1, PCIV_MSG_TRANS_SETUP, 28, 0x01020304};
  EXPECT_EQ(Bytes(h), (std::vector<uint8_t>{1, 0, 0, 0, 5, 0, 0, 0, 28, 0, 0, 0, 4, 3, 2, 1}));

  // The 64-bit value has to start at 8, straight after two words; its lowest byte, 0x88, comes
  // first.
  PcivPtsBase p{1, 0, 0x1122334455667788ull, 0xA0B0C0D0, 7};
  std::vector<uint8_t> b = Bytes(p);
  EXPECT_EQ(wire::RdLe32(b.data()), 1u);
  EXPECT_EQ(wire::RdLe64(b.data() + 8), 0x1122334455667788ull);
  EXPECT_EQ(b[8], 0x88);
  EXPECT_EQ(wire::RdLe32(b.data() + 16), 0xA0B0C0D0u);
  EXPECT_EQ(wire::RdLe32(b.data() + 20), 7u);

  PcivWindow w{0x100, 0x2000, 9};
  EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{0, 1, 0, 0, 0, 0x20, 0, 0, 9, 0, 0, 0}));
}

TEST(WireLayout, StreamHeadFieldsSitWhereTheHostReadsThem) {
  PcivStreamHead h{};
  h.magic = PCIV_STREAM_MAGIC;
  h.dataLen = 0x1234;
  h.chan = 33;
  h.written = 1;
  h.firstPiece = 1;
  h.lastPiece = 1;
  // The offset follows from the producer bytes before it: 48 + 76 = 124.
  h.release = 0xCAFE;
  std::vector<uint8_t> b = Bytes(h);
  ASSERT_EQ(b.size(), 168u);
  EXPECT_EQ(wire::RdLe32(&b[0]), 0x55555555u);
  EXPECT_EQ(wire::RdLe32(&b[8]), 0x1234u);
  EXPECT_EQ(wire::RdLe32(&b[24]), 33u);
  EXPECT_EQ(wire::RdLe32(&b[28]), 1u);
  EXPECT_EQ(wire::RdLe32(&b[36]), 1u);
  EXPECT_EQ(wire::RdLe32(&b[40]), 1u);
  EXPECT_EQ(wire::RdLe32(&b[124]), 0xCAFEu);
}

TEST(WireLayout, DataBlockHeaderAndTime) {
  DataBlockHeader d{};
  d.magic = kDataBlockMagic;
  d.chan = 5;
  d.dataType = 0x0102;
  d.time.year = 2026;
  // The time record starts at 12 and its second lies 12 bytes in, hence the read at 24.
  d.time.second = 59;
  d.dataLen = 400;
  std::vector<uint8_t> b = Bytes(d);
  EXPECT_EQ(wire::RdLe32(&b[0]), 0xDB1BD987u);
  EXPECT_EQ(b[5], 5);
  EXPECT_EQ(wire::RdLe16(&b[6]), 0x0102);
  EXPECT_EQ(wire::RdLe16(&b[12]), 2026);
  EXPECT_EQ(wire::RdLe16(&b[24]), 59);
  EXPECT_EQ(wire::RdLe32(&b[36]), 400u);
}

TEST(WireLayout, LittleEndianHelpersRoundTrip) {
  uint8_t buf[8] = {};
  wire::WrLe16(buf, 0xBEEF);
  EXPECT_EQ(buf[0], 0xEF);
  EXPECT_EQ(wire::RdLe16(buf), 0xBEEF);
  wire::WrLe32(buf, 0xFFFFFFFF);
  EXPECT_EQ(wire::RdLe32(buf), 0xFFFFFFFFu);
  // One bit is set at each end, so swapped 32-bit halves would leave both buf[0] and buf[7] zero.
  wire::WrLe64(buf, 0x8000000000000001ull);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[7], 0x80);
  EXPECT_EQ(wire::RdLe64(buf), 0x8000000000000001ull);
}

TEST(WireLayout, ParameterBlockAndTaskStatusCutIntoLinkPieces) {
  // Rounding up counts the short last piece: 77 full pieces hold 312,928 bytes and 1,324 remain.
  EXPECT_EQ((slave_init::kSize + kPcivMsgMaxBody - 1) / kPcivMsgMaxBody, slave_init::kPieces);
  EXPECT_EQ(slave_init::kSize - (slave_init::kPieces - 1) * kPcivMsgMaxBody, 1324u);
  // Both sides are the unused room in the last piece, 960 bytes.
  EXPECT_EQ(kTaskStatusPieces * kPcivMsgMaxBody - kTaskStatusTableBytes, kPcivMsgMaxBody - 3104);
}

}  // namespace
