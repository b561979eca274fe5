/*
 * Cuts a known table into message-sized pieces and feeds them to the assembler, checking its
 * answer at every stage: before a request, while gathering, on the last piece, after the end and
 * on a piece that is too long. The counter reader is tested at and beyond its limits.
 */
#include "host/task_status_asm.h"

#include <gtest/gtest.h>

#include "core/wire/le.h"

namespace {

// The table as the chip sends it: 39 pieces of 4,064 bytes and one of 3,104.
std::vector<std::vector<uint8_t>> Pieces(const std::vector<uint8_t>& table) {
  std::vector<std::vector<uint8_t>> pieces;
  for (size_t off = 0; off < table.size(); off += kPcivMsgMaxBody)
    pieces.emplace_back(table.begin() + off, table.begin() + std::min<size_t>(table.size(), off + kPcivMsgMaxBody));
  return pieces;
}

TEST(TaskStatusAssembler, FortyPiecesMakeTheTable) {
  std::vector<uint8_t> table(kTaskStatusTableBytes);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i % 251);
  // A block is 404 bytes: 100 counters of 4 bytes and the flag. Counter 21 of block 190 is at 190
  // * 404 + 84 = 76,844.
  wire::WrLe32(table.data() + 190 * 404 + 21 * 4, 96);
  // Byte 400 of a block is the flag, right after the counters.
  for (uint32_t b : {0u, 5u, 399u}) wire::WrLe32(table.data() + b * 404 + 400, 1);
  auto pieces = Pieces(table);
  ASSERT_EQ(pieces.size(), 40u);

  TaskStatusAssembler a;
  EXPECT_EQ(a.Add(pieces[0].data(), 16), TaskStatusAssembler::kIdle);  // nobody asked
  a.Begin();
  // The last piece is held back, so that the step from kMore to kComplete can be checked by
  // itself.
  for (size_t i = 0; i + 1 < pieces.size(); ++i)
    ASSERT_EQ(a.Add(pieces[i].data(), static_cast<uint32_t>(pieces[i].size())), TaskStatusAssembler::kMore);
  EXPECT_FALSE(a.Complete());
  EXPECT_EQ(a.Add(pieces.back().data(), static_cast<uint32_t>(pieces.back().size())), TaskStatusAssembler::kComplete);
  EXPECT_TRUE(a.Complete());
  EXPECT_EQ(a.Messages(), 40u);
  EXPECT_EQ(a.Table(), table);
  EXPECT_EQ(TaskStatusCounter(a.Table(), 190, 21), 96u);
  // Blocks 0, 5 and 399 carry the flag, plus those whose pattern bytes happen to be non-zero.
  EXPECT_GE(TaskStatusBlocksInUse(a.Table()), 3u);
  EXPECT_EQ(a.Add(pieces[0].data(), 4), TaskStatusAssembler::kIdle);  // after the end: not expected
}

TEST(TaskStatusAssembler, PieceRunningPastTheTableIsDropped) {
  std::vector<uint8_t> piece(kPcivMsgMaxBody, 0xAB);
  TaskStatusAssembler a;
  a.Begin();
  for (int i = 0; i < 39; ++i) ASSERT_EQ(a.Add(piece.data(), kPcivMsgMaxBody), TaskStatusAssembler::kMore);
  // After 39 * 4,064 = 158,496 bytes, 3,104 of the 161,600 are left, so 3,105 is one too many. The
  // refused piece must leave the count alone, or the fitting one below could not complete the
  // table.
  EXPECT_EQ(a.Add(piece.data(), 3105), TaskStatusAssembler::kOverrun);
  EXPECT_EQ(a.Bytes(), 39u * kPcivMsgMaxBody);
  EXPECT_EQ(a.Add(piece.data(), 3104), TaskStatusAssembler::kComplete);
  // A new request starts from nothing.
  a.Begin();
  EXPECT_EQ(a.Bytes(), 0u);
  EXPECT_FALSE(a.Complete());
}

TEST(TaskStatusCounter, OutOfRangeReadsZero) {
  // With every byte set, a zero can come only from the range checks. The last line reads the very
  // last word, which is still in range.
  std::vector<uint8_t> table(kTaskStatusTableBytes, 0xFF);
  EXPECT_EQ(TaskStatusCounter(table, 400, 0), 0u);
  EXPECT_EQ(TaskStatusCounter(table, 0, 101), 0u);
  EXPECT_EQ(TaskStatusCounter(std::vector<uint8_t>(10), 0, 0), 0u);
  EXPECT_EQ(TaskStatusCounter(table, 399, 100), 0xFFFFFFFFu);
}

}  // namespace
