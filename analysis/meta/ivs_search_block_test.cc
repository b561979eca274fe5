/*
 * Exercises the gatherer on real buffers: length limits, tracking of the earliest time, the exact
 * bytes of a finished block, the rule for sending and the handling of a full buffer. Each case
 * starts from a fresh Gather, adds entries made by Entry(), and then looks at the counters or at
 * the block itself. Bytes of 0xEE behind the usable size reveal a write that goes too far.
 */
#include "analysis/meta/ivs_search_block.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/wire/le.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An entry of `len` bytes with its length at offset 4 (as the libraries write it).
Bytes Entry(int16_t len, uint8_t fill, size_t size = 0) {
  // At least 6 bytes, since the length field takes offsets 4 and 5. A separate size lets an entry
  // claim a length such as -1 or 800 and still have real storage.
  Bytes e(size ? size : (len > 6 ? len : 6), fill);
  wire::WrLe16(e.data() + 4, static_cast<uint16_t>(len));
  return e;
}

// The 8 bytes past `size` are guards that the gatherer is not told about. g points into buf, so a
// copied Gather would still write to the first one's storage.
struct Gather {
  explicit Gather(uint32_t size = 512000) : buf(size + 8, 0xEE) {
    IvsSearchInit(&g, buf.data(), size);
  }
  Bytes buf;
  IvsSearchGather g;
};

TEST(IvsSearchBlock, EntryLengthBounds) {
  struct Case {
    int16_t len;
    int32_t want;
  } cases[] = {{800, kIvsSearchBadLength}, {799, kIvsSearchAdded}, {1, kIvsSearchAdded},
               {0, kIvsSearchBadLength}, {-1, kIvsSearchBadLength}};
  for (const Case& c : cases) {
    Gather s;
    Bytes e = Entry(c.len, 0x5A, 800);
    EXPECT_EQ(IvsSearchAddEntry(&s.g, e.data(), 10, 0), c.want) << c.len;
    // A refused entry must leave both counters at zero.
    uint32_t added = c.want == kIvsSearchAdded ? c.len : 0;
    EXPECT_EQ(s.g.usedLength, added) << c.len;
    EXPECT_EQ(s.g.entryCount, added ? 1u : 0u) << c.len;
  }
}

TEST(IvsSearchBlock, EarliestEntryTime) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> times;
    uint32_t sec, ms;
  } cases[] = {
      {"same second, fewer ms", {{100, 900}, {100, 200}}, 100, 200},
      {"earlier second takes both", {{100, 200}, {99, 999}}, 99, 999},
      {"later entries leave it", {{100, 200}, {101, 0}, {100, 500}}, 100, 200},
  };
  for (const Case& c : cases) {
    Gather s;
    Bytes e = Entry(8, 1);
    for (auto [sec, ms] : c.times) ASSERT_EQ(IvsSearchAddEntry(&s.g, e.data(), sec, ms), 0);
    EXPECT_EQ(s.g.minTimeSec, c.sec) << c.name;
    EXPECT_EQ(s.g.minTimeMilSec, c.ms) << c.name;
  }
}

TEST(IvsSearchBlock, FinishedBlockBytes) {
  Gather s;
  Bytes a = Entry(20, 0xA1);
  Bytes b = Entry(17, 0xB2);  // 37 bytes of entries: three zero bytes of padding
  ASSERT_EQ(IvsSearchAddEntry(&s.g, a.data(), 100, 200), 0);
  ASSERT_EQ(IvsSearchAddEntry(&s.g, b.data(), 101, 900), 0);
  uint32_t span = 0;
  // 37 bytes are padded to 40, and the head of 24 makes 64. The span is 5 * 1000 + (100 - 200) =
  // 4900; the unsigned milliseconds difference wraps, but the sum comes out right.
  ASSERT_EQ(IvsSearchFinishBlock(&s.g, 105, 100, &span), 64);
  EXPECT_EQ(span, 4900u);
  const uint8_t* p = s.buf.data();
  EXPECT_EQ(Bytes(p, p + 4), (Bytes{'V', 'I', 'G', 'H'}));
  EXPECT_EQ(wire::RdLe32(p + 4), 1u);
  EXPECT_EQ(wire::RdLe32(p + 8), 64u);
  EXPECT_EQ(wire::RdLe32(p + 12), 105u);
  EXPECT_EQ(wire::RdLe16(p + 16), 100u);
  EXPECT_EQ(wire::RdLe16(p + 18), 0u);
  EXPECT_EQ(wire::RdLe32(p + 20), 4900u);
  EXPECT_EQ(Bytes(p + 24, p + 44), a);
  EXPECT_EQ(Bytes(p + 44, p + 61), b);
  EXPECT_EQ(Bytes(p + 61, p + 64), (Bytes{0, 0, 0}));
  EXPECT_EQ(p[64], 0xEE);

  // After the send the next entry starts a fresh head.
  IvsSearchMarkSent(&s.g);
  EXPECT_EQ(s.g.usedLength, 0u);
  ASSERT_EQ(IvsSearchAddEntry(&s.g, b.data(), 200, 0), 0);
  // The total length stays zero in a fresh head until the block is finished.
  EXPECT_EQ(wire::RdLe32(p + 8), 0u);
  EXPECT_EQ(s.g.minTimeSec, 200u);
}

TEST(IvsSearchBlock, ClockBehindKeepsTheEntries) {
  Gather s;
  Bytes e = Entry(12, 7);
  ASSERT_EQ(IvsSearchAddEntry(&s.g, e.data(), 100, 500), 0);
  uint32_t span = 0;
  EXPECT_EQ(IvsSearchFinishBlock(&s.g, 99, 999, &span), -1);
  EXPECT_EQ(IvsSearchFinishBlock(&s.g, 100, 499, &span), -1);
  ASSERT_EQ(IvsSearchAddEntry(&s.g, e.data(), 100, 700), 0);
  // A send time equal to the earliest entry is accepted, even though the second entry is later at
  // 100.700. Two entries of 12 bytes and the head make 48.
  EXPECT_EQ(IvsSearchFinishBlock(&s.g, 100, 500, &span), 48);
  EXPECT_EQ(span, 0u);
  EXPECT_EQ(s.g.entryCount, 2u);

  Gather empty;
  EXPECT_EQ(IvsSearchFinishBlock(&empty.g, 100, 0, &span), -1);
}

TEST(IvsSearchBlock, SendRule) {
  struct Case {
    const char* name;
    uint32_t last, time, used;
    bool due;
  } cases[] = {
      {"interval passed", 1000, 3000, 8, true},
      {"interval passed, nothing gathered", 1000, 3000, 0, false},
      {"within the interval", 1000, 2999, 8, false},
      {"within the interval but full", 1000, 1001, kIvsSearchFullAt + 1, true},
      {"exactly at the full mark", 1000, 1001, kIvsSearchFullAt, false},
      // The first block after start with a clock past 2^31, and clock wrap-around.
      {"time past 2^31", 0, 0x80001000, 8, true},
      {"wrapped clock", 0xFFFFF000, 0x800, 8, true},
      {"wrapped clock within the interval", 0xFFFFFF00, 0x100, 8, false},
  };
  for (const Case& c : cases) {
    Gather s;
    s.g.lastSendTime = c.last;
    // The tick looks only at the counters, so the fill level can be set without adding entries.
    // For the wrapped clock, 0x800 - 0xFFFFF000 is 0x1800, or 6144, which is past the interval of
    // 2000; the last case gives only 512.
    s.g.usedLength = c.used;
    EXPECT_EQ(IvsSearchTick(&s.g, c.time, 2000), c.due) << c.name;
    EXPECT_EQ(s.g.timep, c.time) << c.name;
  }
  Gather s;
  Bytes e = Entry(8, 1);
  ASSERT_EQ(IvsSearchAddEntry(&s.g, e.data(), 1, 0), 0);
  ASSERT_TRUE(IvsSearchTick(&s.g, 5000, 2000));
  IvsSearchMarkSent(&s.g);
  EXPECT_EQ(s.g.lastSendTime, 5000u);
}

TEST(IvsSearchBlock, EntriesThatDoNotFitAreDropped) {
  Gather s(24 + 100);
  Bytes e = Entry(60, 3);
  EXPECT_EQ(IvsSearchAddEntry(&s.g, e.data(), 1, 0), kIvsSearchAdded);
  // The buffer has room for 100 bytes of entries. After the first 60 only 40 are left, so a second
  // 60 is refused, while the later entry of 40 fits exactly.
  EXPECT_EQ(IvsSearchAddEntry(&s.g, e.data(), 1, 0), kIvsSearchNoRoom);
  EXPECT_EQ(s.g.usedLength, 60u);
  EXPECT_EQ(s.g.entryCount, 1u);
  Bytes last = Entry(40, 4);
  EXPECT_EQ(IvsSearchAddEntry(&s.g, last.data(), 1, 0), kIvsSearchAdded);
  uint32_t span;
  EXPECT_EQ(IvsSearchFinishBlock(&s.g, 2, 0, &span), 124);
  EXPECT_EQ(s.buf[124], 0xEE);
}

}  // namespace
