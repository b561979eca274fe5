#include "core/pciv_ring.h"

#include <gtest/gtest.h>

namespace {

TEST(PcivRingPlace, FindsRoomAtTheWriterOrTheStartOrNone) {
  struct Case {
    uint32_t ring, read, write, n;
    int64_t want;
  } cases[] = {
      {4096, 1000, 4000, 500, 0},     // past the end: wraps to 0 below the reader
      {4096, 1000, 4000, 1000, kPcivNoRoomAtEnd},   // neither fits
      {4096, 1000, 4000, 96, 4000},   // exactly to the end
      {4096, 3000, 1000, 1999, 1000}, // wrapped writer: must stay below the reader
      {4096, 3000, 1000, 2000, kPcivNoRoomWrapped},
      {4096, 0, 0, 4096, 0},          // empty ring, whole size
      {4096, 0, 0, 4097, kPcivNoRoomAtEnd},
  };
  for (const Case& c : cases) {
    uint32_t r = c.read, w = c.write;
    EXPECT_EQ(PcivRingPlace(c.ring, &r, &w, c.n), c.want) << c.read << " " << c.write << " " << c.n;
  }
}

TEST(PcivRingPlace, AnEmptyRingStartsOver) {
  uint32_t r = 3000, w = 3000;
  EXPECT_EQ(PcivRingPlace(4096, &r, &w, 2000), 0);
  EXPECT_EQ(r, 0u);
  EXPECT_EQ(w, 0u);
}

TEST(PcivAckInSpan, AnyEndWithinTheUnacknowledgedBytesMovesTheReader) {
  struct Case {
    uint32_t read, write, wrapEnd, end;
    bool want;
  } cases[] = {
      {1000, 4000, 0, 4000, true},   // the last window's end
      {1000, 4000, 0, 2500, true},   // an earlier window's end: a batch still open
      {1000, 4000, 0, 1000, true},   // the same end again
      {1000, 4000, 0, 4004, false},  // past what was written
      {1000, 4000, 0, 900, false},   // behind the reader
      {0, 0, 0, 8, false},           // nothing written
      {3000, 500, 3900, 3900, true}, // wrapped: the last window before the wrap
      {3000, 500, 3900, 3500, true},
      {3000, 500, 3900, 500, true},  // wrapped: everything up to the writer
      {3000, 500, 3900, 3950, false},// in the unused tail of the ring
      {3000, 500, 3900, 2000, false},// between the writer and the reader
      {3000, 500, 3900, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PcivAckInSpan(c.read, c.write, c.wrapEnd, c.end), c.want)
        << c.read << " " << c.write << " " << c.wrapEnd << " " << c.end;
}

TEST(PcivPieceCount, LastPieceCarriesTheRest) {
  constexpr uint32_t L = 20480 - kPcivPieceReserve;  // channel 1: 19,456
  EXPECT_EQ(PcivPieceCount(19456, L), 1u);
  EXPECT_EQ(PcivPieceCount(19300, L), 1u);
  EXPECT_EQ(PcivPieceCount(19460, L), 2u);
  EXPECT_EQ(PcivPieceCount(2 * L, L), 2u);
  EXPECT_EQ(PcivPieceCount(0, L), 1u);
}

}  // namespace
