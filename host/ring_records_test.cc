/*
 * Builds ring windows in memory and feeds them to a RingRecordAssembler, then checks the records,
 * problem texts and counters that come out. Window turns a list of piece descriptions into bytes,
 * Reading::Feed hands them over with a notice sequence, and two callbacks collect the results. The
 * first test joins pieces over two windows; the second feeds one fault at a time.
 */
#include "host/ring_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Piece {
  uint32_t len;
  uint32_t first, last;
  uint32_t magic = PCIV_STREAM_MAGIC;
};

// Each head is followed directly by its data, with no padding, so a length such as 6 would also
// leave the next head unaligned.
std::vector<uint8_t> Window(const std::vector<Piece>& pieces) {
  std::vector<uint8_t> w;
  uint8_t fill = 0;
  for (const Piece& p : pieces) {
    PcivStreamHead h{};
    h.magic = p.magic;
    h.dataLen = p.len;
    h.firstPiece = p.first;
    h.lastPiece = p.last;
    h.producer48[0] = 7;  // record type 7
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&h);
    w.insert(w.end(), b, b + sizeof(h));
    for (uint32_t i = 0; i < p.len; ++i) w.push_back(fill++);
  }
  return w;
}

// The callbacks hold `this`, so a Reading must stay where it was built: a copy's assembler would
// still fill the first one's vectors.
struct Reading {
  std::vector<RingRecord> records;
  std::vector<std::string> problems;
  RingRecordAssembler a{[this](const RingRecord& r) { records.push_back(r); },
                        [this](const std::string& s) { problems.push_back(s); }};
  void Feed(const std::vector<Piece>& pieces, uint32_t seq) {
    std::vector<uint8_t> w = Window(pieces);
    a.Window(w.data(), static_cast<uint32_t>(w.size()), seq);
  }
};

TEST(RingRecords, JoinsPiecesAcrossWindows) {
  Reading r;
  r.Feed({{8, 1, 1}, {12, 1, 0}}, 0);
  r.Feed({{4, 0, 0}, {4, 0, 1}}, 1);
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_EQ(r.records[0].data.size(), 8u);
  // 12 + 4 + 4 bytes: one piece from the first window and two from the second.
  EXPECT_EQ(r.records[1].data.size(), 20u);
  EXPECT_EQ(r.records[1].pieces, 3u);
  EXPECT_EQ(r.records[1].windowSeq, 1u);
  EXPECT_EQ(r.records[1].type, 7u);
  EXPECT_TRUE(r.problems.empty());
  EXPECT_EQ(r.a.Counts().multiPiece, 1u);
}

TEST(RingRecords, FaultsAreCountedAndNothingBadIsPassedOn) {
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    uint32_t seq;
    uint32_t records, seqErrors, badHeads, markErrors;
  } cases[] = {
      {"sequence skips", {{4, 1, 1}}, 5, 1, 1, 0, 0},
      {"no magic", {{4, 1, 1, 0x12345678}}, 1, 0, 0, 1, 0},
      {"unaligned length", {{6, 1, 1}}, 1, 0, 0, 1, 0},
      {"piece without a first", {{4, 0, 1}}, 1, 0, 0, 0, 1},
      {"first while one is open", {{4, 1, 0}, {4, 1, 1}}, 1, 1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reading r;
    // One good record at sequence 0 comes first, so 1 is the next sequence in order and 5 is a
    // skip. It also accounts for the 1u added to the expected records.
    r.Feed({{4, 1, 1}}, 0);
    r.Feed(c.pieces, c.seq);
    EXPECT_EQ(r.records.size(), 1u + c.records);
    EXPECT_EQ(r.a.Counts().seqErrors, c.seqErrors);
    EXPECT_EQ(r.a.Counts().badHeads, c.badHeads);
    EXPECT_EQ(r.a.Counts().markErrors, c.markErrors);
    EXPECT_FALSE(r.problems.empty());
  }
  // A length that runs past the window.
  Reading r;
  std::vector<uint8_t> w = Window({{16, 1, 1}});
  // The head still says 16 bytes, but only 12 follow it.
  r.a.Window(w.data(), static_cast<uint32_t>(w.size() - 4), 0);
  EXPECT_TRUE(r.records.empty());
  EXPECT_EQ(r.a.Counts().badHeads, 1u);
}

}  // namespace
