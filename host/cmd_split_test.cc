/*
 * Cuts payloads of several lengths, then checks each piece's size and head and that the joined
 * data equals the input.
 */
#include "host/cmd_split.h"

#include <gtest/gtest.h>

#include "core/wire/le.h"

namespace {

TEST(CutHostCmd, PiecesCarryTheHeadAndTheDataInOrder) {
  struct Case {
    size_t len;
    std::vector<size_t> dataPerPiece;
  };
  // The lengths sit around the 4,052-byte limit; 24,584 is six full pieces (24,312 bytes) and 272
  // left over.
  const Case cases[] = {
      {0, {0}},
      {1, {1}},
      {4052, {4052}},
      {4053, {4052, 1}},
      {5904, {4052, 1852}},
      {24584, {4052, 4052, 4052, 4052, 4052, 4052, 272}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data(c.len);
    // Neighbouring bytes differ, so lost or swapped data shows up in the joined result.
    for (size_t i = 0; i < c.len; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    auto pieces = CutHostCmd(125, 3, 0xA5A5A5A5, data);
    ASSERT_EQ(pieces.size(), c.dataPerPiece.size()) << c.len;
    std::vector<uint8_t> joined;
    for (size_t p = 0; p < pieces.size(); ++p) {
      ASSERT_EQ(pieces[p].size(), 12 + c.dataPerPiece[p]) << c.len << " piece " << p;
      EXPECT_EQ(wire::RdLe32(pieces[p].data()), 125u);
      EXPECT_EQ(wire::RdLe32(pieces[p].data() + 4), 3u);
      EXPECT_EQ(wire::RdLe32(pieces[p].data() + 8), 0xA5A5A5A5u);
      joined.insert(joined.end(), pieces[p].begin() + 12, pieces[p].end());
    }
    EXPECT_EQ(joined, data) << c.len;
  }
}

}  // namespace
