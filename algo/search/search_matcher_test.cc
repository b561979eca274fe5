/*
 * Feeds hand-built track blocks and index streams from a real builder handle into a matcher
 * handle, then checks the return codes, the hits passed to the callback and the state left in the
 * handle. TrackBlock makes one entry and Vigh wraps entries in a timed block, while IndexStream
 * runs the builder over a synthetic walk. The Matcher fixture registers Record as its callback,
 * which finds the fixture's Hits through a global table. Rules must be set before data is fed, and
 * the last reported hit stays in the handle between feeds, so most tests start from a fresh
 * Matcher.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "algo/ivs_rule_make.h"
#include "algo/search/ivs_search.h"
#include "algo/search/search_handle.h"
#include "algo/search/search_matcher.h"
#include "algo/search/search_test_util.h"
#include "core/wire/le.h"

namespace {

struct Hits {
  std::vector<std::pair<uint32_t, uint32_t>> v;  // seconds, milliseconds
};

// The user word is 32 bits: it names the collector instead of pointing at it.
Hits* g_collector[4];

void Record(const uint32_t* hit, uint32_t user, uint32_t ms) {
  // The callback gets the milliseconds twice, in hit[0] and as the third argument; they are stored
  // after the seconds so that pairs read in time order.
  EXPECT_EQ(ms, hit[0]);
  g_collector[user]->v.push_back({hit[1], hit[0]});
}

IvsRule SearchLine(uint8_t id, float x0, float y0, float x1, float y1) {
  return IvsMakeLine(id, {x0, y0}, {x1, y1}, 0);
}

IvsRule SearchRegion(uint8_t id, float l, float t, float rr, float b, int sens, uint32_t kind = 8) {
  return IvsMakeRegion(id, l, t, rr, b, 0, 1, sens, kind);
}

// A track block as the motion detector writes it.
std::vector<uint8_t> TrackBlock(uint32_t id, uint32_t s, uint16_t ms, uint16_t dur,
                                const std::vector<std::array<uint16_t, 4>>& boxes) {
  const auto n = static_cast<uint16_t>(boxes.size());
  // 36 fixed bytes are followed by 8 bytes for each box, so two boxes make a block of 52 bytes.
  std::vector<uint8_t> b(36 + 8 * n);
  const uint8_t head[22] = {'T', 'G', 'G', 0x10, 0, 0, 0x00, 0x80, 0x01, 0x43, 0x00,
                            0x10, 0,   0,   0x00, 0x80, 0x42, 0x10, 0, 0, 0x00, 0x9E};
  // The template goes in first because the length fields at 4, 12 and 18 lie inside it and are
  // zero there. For two boxes they become 52, 43 and 36.
  std::memcpy(b.data(), head, 22);
  wire::WrLe16(&b[4], static_cast<uint16_t>(36 + 8 * n));
  wire::WrLe16(&b[12], static_cast<uint16_t>(8 * n + 27));
  wire::WrLe16(&b[18], static_cast<uint16_t>(8 * n + 20));
  wire::WrLe32(&b[22], id);
  wire::WrLe32(&b[26], s);
  wire::WrLe16(&b[30], ms);
  wire::WrLe16(&b[32], dur);
  wire::WrLe16(&b[34], n);
  for (size_t i = 0; i < boxes.size(); ++i)
    for (int k = 0; k < 4; ++k) wire::WrLe16(&b[36 + 8 * i + 2 * k], boxes[i][k]);
  return b;
}

std::vector<uint8_t> Vigh(uint32_t s, uint16_t ms, std::initializer_list<std::vector<uint8_t>> entries) {
  // The first 24 bytes are the header that the matcher skips; it takes the send time from offsets
  // 12 and 16.
  std::vector<uint8_t> v(24, 0);
  std::memcpy(v.data(), "VIGH", 4);
  wire::WrLe32(&v[4], 1);
  wire::WrLe32(&v[12], s);
  wire::WrLe16(&v[16], ms);
  for (const auto& e : entries) {
    const size_t at = v.size();
    v.resize(at + e.size());
    std::memcpy(v.data() + at, e.data(), e.size());
  }
  while (v.size() % 4) v.push_back(0);
  // Written last, since the total takes in the padding to a multiple of four.
  wire::WrLe32(&v[8], static_cast<uint32_t>(v.size()));
  return v;
}

// The base creates the handle before the constructor body uses it. Each instance claims collector
// slot 1, so hits go to the newest Matcher and only one should be in use at a time.
struct Matcher : SearchFixture {
  Hits hits;
  Matcher() : SearchFixture(2) {
    g_collector[1] = &hits;
    IVSSEARCH_SetTimeCallback(h, 1, Record, 1);
  }
  uint32_t Rules(std::initializer_list<IvsRule> rules) {
    IvsSearchRuleList l{};
    int i = 0;
    // Rules fill the slots from 0 upwards, so a test can look up its first rule in slot 0.
    for (const IvsRule& r : rules) l.rule[i++] = r;
    l.rule_num = static_cast<uint32_t>(i);
    return IVSSEARCH_SetConfig(h, IVS_KEY_RULES, &l, sizeof l);
  }
  uint32_t Feed(const std::vector<uint8_t>& data, uint32_t offset = 0, uint32_t second = 0,
                uint32_t window = 0) {
    IvsSearchInput in{data.data(), offset, second, window};
    // The return code is passed on untouched, which lets tests tell a refusal with 0 from kIvsErr.
    return IVSSEARCH_InputData(h, &in, static_cast<uint32_t>(data.size()));
  }
};

TEST(IvsMatcher, RegionThresholds) {
  // The values fall inside steps as well as on their edges: 15 counts as step 1 and gives 64 << 4
  // = 1024, while 5 counts as step 0 and gives 4096.
  const std::pair<int, int> cases[] = {{50, 64}, {5, 4096}, {15, 1024}, {25, 512}, {45, 128},
                                       {60, 32}, {110, 1},  {120, 0},   {0, 4096}};
  for (auto [s, t] : cases) EXPECT_EQ(IvsRegionThreshold(s), t) << s;
}

TEST(IvsMatcher, RegionAreaNineByEight) {
  // At 176 x 144, a box of 9 x 8 pixels (72) is above 64; 8 x 8 is not.
  const auto w9 = static_cast<uint16_t>(9 * 65535 / 176 + 1), w8 = static_cast<uint16_t>(8 * 65535 / 176 + 1);
  // The added 1 makes up for truncation: 3641 * 144 / 65535 gives 8 pixels, while 3640 would give
  // only 7.
  const auto h8 = static_cast<uint16_t>(8 * 65535 / 144 + 1);
  for (auto [w, hit] : {std::pair{w9, true}, {w8, false}}) {
    Matcher m;
    ASSERT_EQ(m.Rules({SearchRegion(1, 0.2f, 0.2f, 0.8f, 0.8f, 50)}), kIvsOk);
    // The centre is near 0.48 in both directions, well inside the region, so the area alone
    // decides the outcome.
    const auto blk = TrackBlock(1, 100, 0, 400, {{30000, 30000, w, h8}});
    ASSERT_EQ(m.Feed(Vigh(100, 0, {blk})), kIvsOk);
    EXPECT_EQ(m.hits.v.size(), hit ? 1u : 0u) << w;
  }
}

TEST(IvsMatcher, HitTimeOfMatchingBoxRelativeToBlock) {
  Matcher m;
  ASSERT_EQ(m.Rules({SearchLine(1, 0.5f, 0.0f, 0.5f, 1.0f)}), kIvsOk);
  // The first three boxes end at x = 6000 at most, far left of the line at 32767; the later ones
  // run from 30000 to 34000 and span it.
  std::vector<std::array<uint16_t, 4>> boxes;
  for (int k = 0; k < 10; ++k)  // the 4th box (k = 3) is the first across x = 0.5
    boxes.push_back({static_cast<uint16_t>(k < 3 ? 1000 * k : 30000), 20000, 4000, 8000});
  const auto blk = TrackBlock(5, 100, 500, 2000, boxes);
  ASSERT_EQ(m.Feed(Vigh(101, 500, {blk})), kIvsOk);
  // Hit at (101 s, 300 ms); the block was sent at (101 s, 500 ms): -200 ms, given as
  // -1 s + 800 ms.
  ASSERT_EQ(m.hits.v.size(), 1u);
  EXPECT_EQ(m.hits.v[0].first, 0xFFFFFFFFu);
  EXPECT_EQ(m.hits.v[0].second, 800u);
  EXPECT_EQ(m.h->last_hit_s, 101u);
  EXPECT_EQ(m.h->last_hit_ms, 300u);
  // The same hit again: no second call.
  ASSERT_EQ(m.Feed(Vigh(103, 0, {blk})), kIvsOk);
  EXPECT_EQ(m.hits.v.size(), 1u);
}

TEST(IvsMatcher, InputRecognitionAndMalformedBlocks) {
  Matcher m;
  std::vector<uint8_t> vigh20(20, 0);
  std::memcpy(vigh20.data(), "VIGH", 4);
  // 20 bytes are enough to recognise the tag but not to hold the 24-byte header, so this is an
  // error and not a plain 0.
  EXPECT_EQ(m.Feed(vigh20), kIvsErr);
  EXPECT_EQ(m.Feed(std::vector<uint8_t>(7, 'T')), 0u);
  EXPECT_EQ(m.Feed(std::vector<uint8_t>(40, 'Q')), 0u);
  EXPECT_EQ(m.Feed(TrackBlock(1, 1, 1, 40, {{1, 1, 1, 1}})), 0u);  // a bare track block
  // A box count that runs past the block's own length, and past the data.
  auto blk = TrackBlock(1, 100, 0, 400, {{30000, 30000, 9000, 9000}});
  // Five boxes need 36 + 40 = 76 bytes, while the block gives its own length as 44.
  wire::WrLe16(&blk[34], 5);
  EXPECT_EQ(m.Feed(Vigh(100, 0, {blk})), 0u);
  auto longer = TrackBlock(1, 100, 0, 400, {{30000, 30000, 9000, 9000}});
  wire::WrLe16(&longer[4], 400);
  EXPECT_EQ(m.Feed(Vigh(100, 0, {longer})), 0u);
  auto version = TrackBlock(1, 100, 0, 400, {{30000, 30000, 9000, 9000}});
  version[3] = 0x11;
  EXPECT_EQ(m.Feed(Vigh(100, 0, {version})), 0u);
  IvsSearchInput none{nullptr, 0, 0, 0};
  // Null data is turned away with 0 before any byte is read, although a length of 100 is claimed;
  // a null input structure gives kIvsErr instead.
  EXPECT_EQ(IVSSEARCH_InputData(m.h, &none, 100), 0u);
  EXPECT_EQ(IVSSEARCH_InputData(m.h, nullptr, 100), kIvsErr);
}

TEST(IvsMatcher, SetConfigRefusalChangesNothing) {
  Matcher m;
  IvsSearchRuleList l{};
  EXPECT_EQ(IVSSEARCH_SetConfig(m.h, IVS_KEY_RULES, &l, 1475), 0u);
  const uint32_t colour8[2] = {8, 0};
  EXPECT_EQ(IVSSEARCH_SetConfig(m.h, IVS_KEY_COLOUR, colour8, 8), 0u);
  EXPECT_EQ(IVSSEARCH_SetConfig(m.h, 5, &l, 8), 0u);
  EXPECT_EQ(IVSSEARCH_SetConfig(m.h, IVS_KEY_MOTION, nullptr, 8), kIvsErr);
  EXPECT_EQ(IVSSEARCH_SetConfig(m.h, IVS_KEY_CLEAR, nullptr, 0), kIvsOk);
  // Motion values the parser refuses (third below 10) leave the engine switched on.
  const int16_t motion[4] = {5, 5, 5, 0};
  EXPECT_EQ(IVSSEARCH_SetConfig(m.h, IVS_KEY_MOTION, motion, 8), 0u);
  EXPECT_EQ(IvsEngineOf(m.h)->eval_on, 1u);
  const int16_t ok_motion[4] = {5, 5, 50, 0};
  EXPECT_EQ(IVSSEARCH_SetConfig(m.h, IVS_KEY_MOTION, ok_motion, 8), kIvsOk);
  // An accepted motion filter changes both sides: the engine's evaluation goes off and the
  // parser's motion filter goes on. The refused call above had not switched the engine off.
  EXPECT_EQ(IvsEngineOf(m.h)->eval_on, 0u);
  EXPECT_EQ(IvsParserOf(m.h)->motion_on, 1);
  // A rule list the engine refuses part-way replaces no slot.
  ASSERT_EQ(m.Rules({SearchLine(1, 0.5f, 0.0f, 0.5f, 1.0f)}), kIvsOk);
  IvsRule bad = SearchRegion(2, 0.1f, 0.1f, 0.2f, 0.2f, 50);
  bad.direction = 101;
  // The first rule is valid and only the second is refused, so a setter that copied rules while
  // checking them would leave ID 3 in slot 0. Engine and parser hold their own lists and are both
  // checked.
  EXPECT_EQ(m.Rules({SearchLine(3, 0.1f, 0.0f, 0.1f, 1.0f), bad}), 0u);
  EXPECT_EQ(IvsEngineOf(m.h)->rule[0].ID, 1);
  EXPECT_EQ(IvsParserOf(m.h)->rules.rule[0].ID, 1);
  IvsSearchRuleList back{};
  ASSERT_EQ(IVSSEARCH_GetConfig(m.h, IVS_KEY_RULES, &back, sizeof back), kIvsOk);
  EXPECT_EQ(back.rule_num, 1u);
  EXPECT_EQ(back.rule[0].ID, 1);
  EXPECT_FLOAT_EQ(back.rule[0].vertex[1].y, 1.0f);
  // The size is checked on reading as well: 1475 is refused where sizeof the list was accepted.
  EXPECT_EQ(IVSSEARCH_GetConfig(m.h, IVS_KEY_RULES, &back, 1475), 0u);
  EXPECT_EQ(IVSSEARCH_GetConfig(m.h, 77, nullptr, 0), kIvsOk);
}

TEST(IvsMatcher, EngineRuleChecks) {
  struct Case {
    const char* what;
    IvsRule rule;
    uint32_t rc;
  };
  IvsRule dup = SearchLine(1, 0.1f, 0.1f, 0.9f, 0.9f);
  IvsRule far_id = SearchLine(9, 0.1f, 0.1f, 0.9f, 0.9f);
  IvsRule same = SearchLine(1, 0.5f, 0.5f, 0.5f, 0.5f);
  IvsRule type1_line = SearchLine(1, 0.1f, 0.1f, 0.9f, 0.9f);
  type1_line.rule_type = 1;
  IvsRule bowtie = SearchRegion(1, 0.1f, 0.1f, 0.9f, 0.9f, 50);
  // Exchanging two corners makes the outline cross itself, though the set of points stays the
  // same.
  std::swap(bowtie.vertex[1], bowtie.vertex[2]);
  const Case cases[] = {{"id 9", far_id, kIvsErrRuleId},
                        {"equal points", same, kIvsErrRuleShape},
                        {"line of type 1", type1_line, kIvsErrRuleShape},
                        {"crossing edges", bowtie, kIvsErrRuleShape},
                        {"fine", dup, kIvsOk}};
  for (const Case& c : cases) {
    IvsSearchRuleList l{};
    l.rule_num = 1;
    l.rule[0] = c.rule;
    EXPECT_EQ(IvsEngineCheckRules(l), c.rc) << c.what;
  }
  IvsSearchRuleList two{};
  two.rule_num = 2;
  two.rule[0] = dup;
  // The repeated ID sits in slot 3 and not beside the first one, so the check is tried on a list
  // with a gap.
  two.rule[3] = dup;
  EXPECT_EQ(IvsEngineCheckRules(two), kIvsErrRuleId);
}

// An index stream as the builder writes it: a track walking left to right.
std::vector<uint8_t> IndexStream(uint32_t id, uint32_t first_time, int points, int x_step = 10) {
  std::vector<uint8_t> out(4096);
  SearchFixture b(1);
  IVSSEARCH_InitIndexBuf(b.h, out.data(), static_cast<uint32_t>(out.size()));
  // One frame more than `points` is sent. The last has no target and ends the period, which makes
  // the builder write out the open track.
  for (int i = 0; i <= points; ++i) {
    IvsIndexInput in = FrameInput(first_time + 40 * i, {});
    if (i < points) {
      IvsTarget& t = in.targets.target[in.targets.count++];
      t.id = id;
      // `x_step` is in thousandths of the picture width: the default moves the left edge by 0.01 a
      // frame, starting at 0.05.
      t.x = 0.05f + 0.001f * x_step * i;
      t.y = 0.4f;
      t.w = 0.05f;
      t.h = 0.2f;
    }
    in.period_end = i == points;
    IVSSEARCH_InputData(b.h, &in, sizeof in);
  }
  uint8_t* buf;
  uint32_t len;
  IVSSEARCH_GetInfo(b.h, &buf, &len);
  // Cut to the bytes really written, as the matcher would take the unused zeros for stream data.
  out.resize(len);
  return out;
}

TEST(IvsMatcher, IndexStreamLineHit) {
  Matcher m;
  ASSERT_EQ(m.Rules({SearchLine(1, 0.5f, 0.0f, 0.5f, 1.0f)}), kIvsOk);
  // Over 60 points the left edge goes from 0.05 to 0.64, so the box passes over the line.
  const auto stream = IndexStream(4, 0, 60);
  ASSERT_EQ(m.Feed(stream, 2500, 7), kIvsOk);
  // First time 0 + offset 2,500 (once): 2 s 500 ms, plus the second word.
  ASSERT_EQ(m.hits.v.size(), 1u);
  EXPECT_EQ(m.hits.v[0].first, 9u);
  EXPECT_EQ(m.hits.v[0].second, 500u);
}

TEST(IvsMatcher, IndexStreamMalformed) {
  Matcher m;
  auto stream = IndexStream(4, 0, 3);
  // Makes sure that the edits below fall inside the first block, which starts after the 12-byte
  // header.
  ASSERT_GT(stream.size(), 12u + 20);
  auto cut = stream;
  // Three points make a block of 44 bytes, of which 30 are left here.
  cut.resize(12 + 30);  // the block's points run past the data
  EXPECT_EQ(m.Feed(cut), 0u);
  auto junk = stream;
  junk[12] = 'Q';
  EXPECT_EQ(m.Feed(junk), 0u);
  std::vector<uint8_t> head_only(stream.begin(), stream.begin() + 12);
  head_only.resize(19, 0);
  // Seven bytes after the header are too few for a block; they are passed over and do not count as
  // an error.
  EXPECT_EQ(m.Feed(head_only), kIvsOk);
}

TEST(IvsMatcher, KeptBlockJoinsAcrossStreams) {
  Matcher m;
  ASSERT_EQ(m.Rules({SearchLine(1, 0.9f, 0.0f, 0.9f, 1.0f)}), kIvsOk);
  // Long enough to be kept (last time at or beyond the window), and never reaching x = 0.9.
  const auto first = IndexStream(4, 0, 30, 8);
  ASSERT_EQ(m.Feed(first, 0, 0, 100), kIvsOk);
  const auto* rec = IvsRecords(m.h);
  int kept = 0;
  // Adds 1 for each record in state 1 with this ID, so the check below also fails if the track
  // were kept twice.
  for (int k = 0; k < kIvsRecords; ++k) kept += rec[k].state == 1 && rec[k].id == 4;
  EXPECT_EQ(kept, 1);
  EXPECT_TRUE(m.hits.v.empty());
}

TEST(IvsMatcher, IndexStreamRegionKinds) {
  struct Case {
    const char* what;
    float left;
    uint32_t kind;
    int32_t param;
    size_t hits;
  };
  // The walker's centre moves from x = 0.075 to 0.665, 0.01 a point.
  const Case cases[] = {{"enter", 0.5f, 2, 0, 1},  {"leave", 0.5f, 4, 0, 0},
                        {"stay short", 0.5f, 8, 1, 0}, {"stay long", 0.3f, 8, 1, 1},
                        {"stay longer than asked", 0.3f, 8, 2, 0}};
  for (const Case& c : cases) {
    Matcher m;
    IvsRule r = SearchRegion(1, c.left, 0.0f, 1.0f, 1.0f, 50, c.kind);
    // The `direction` field carries the parameter of the region kind, here the length of stay
    // asked for.
    r.direction = c.param;
    ASSERT_EQ(m.Rules({r}), kIvsOk) << c.what;
    ASSERT_EQ(m.Feed(IndexStream(4, 0, 60), 0, 0, 0xFFFFFFFF), kIvsOk) << c.what;
    EXPECT_EQ(m.hits.v.size(), c.hits) << c.what;
  }
}

TEST(IvsMatcher, FiltersNeedTheirFields) {
  // The motion detector's blocks carry no motion values: with the motion filter on
  // nothing hits; clearing the filters brings the hit back.
  Matcher m;
  ASSERT_EQ(m.Rules({SearchLine(1, 0.5f, 0.0f, 0.5f, 1.0f)}), kIvsOk);
  const int16_t motion[4] = {100, 0, 20, 0};
  ASSERT_EQ(IVSSEARCH_SetConfig(m.h, IVS_KEY_MOTION, motion, 8), kIvsOk);
  const auto blk = TrackBlock(5, 100, 0, 400, {{30000, 20000, 8000, 8000}});
  ASSERT_EQ(m.Feed(Vigh(100, 0, {blk})), kIvsOk);
  EXPECT_TRUE(m.hits.v.empty());
  const uint32_t colour[2] = {2, 10};
  ASSERT_EQ(IVSSEARCH_SetConfig(m.h, IVS_KEY_CLEAR, nullptr, 0), kIvsOk);
  ASSERT_EQ(m.Rules({SearchLine(1, 0.5f, 0.0f, 0.5f, 1.0f)}), kIvsOk);
  // The clear above removed the motion filter, so this time the missing colour values alone hold
  // the hit back.
  ASSERT_EQ(IVSSEARCH_SetConfig(m.h, IVS_KEY_COLOUR, colour, 8), kIvsOk);
  ASSERT_EQ(m.Feed(Vigh(100, 0, {blk})), kIvsOk);
  EXPECT_TRUE(m.hits.v.empty());
  ASSERT_EQ(IVSSEARCH_SetConfig(m.h, IVS_KEY_CLEAR, nullptr, 0), kIvsOk);
  ASSERT_EQ(m.Rules({SearchLine(1, 0.5f, 0.0f, 0.5f, 1.0f)}), kIvsOk);
  // The refused feeds never got as far as reporting, so no stored hit time suppresses this one.
  ASSERT_EQ(m.Feed(Vigh(100, 0, {blk})), kIvsOk);
  EXPECT_EQ(m.hits.v.size(), 1u);
}

TEST(IvsMatcher, JoinAcrossStreamsFindsTheCrossing) {
  // The first stream's 30 points stop short of x = 0.5 and are kept (their last 25); the
  // second stream's block continues the track across the line. Joined they hit, named
  // by the kept segment's first time.
  Matcher m;
  ASSERT_EQ(m.Rules({SearchLine(1, 0.5f, 0.0f, 0.5f, 1.0f)}), kIvsOk);
  ASSERT_EQ(m.Feed(IndexStream(4, 0, 30, 10), 0, 0, 100), kIvsOk);
  EXPECT_TRUE(m.hits.v.empty());
  const auto* rec = IvsRecords(m.h);
  const IvsTargetRecord* kept = nullptr;
  for (int k = 0; k < kIvsRecords; ++k)
    if (rec[k].state == 1) kept = &rec[k];
  ASSERT_NE(kept, nullptr);
  // Only the newest 25 of the 30 points are held, yet the first time below is still that of the
  // whole segment.
  EXPECT_EQ(kept->count, 25);
  EXPECT_EQ(kept->first_time, 0u);
  // The continuation: 30 more points from x = 0.35 on, 1.2 s later in the stream.
  std::vector<uint8_t> out(4096);
  SearchFixture b(1);
  IVSSEARCH_InitIndexBuf(b.h, out.data(), static_cast<uint32_t>(out.size()));
  for (int i = 0; i <= 30; ++i) {
    IvsIndexInput in = FrameInput(1200 + 40 * i, {});
    if (i < 30) {
      IvsTarget& t = in.targets.target[in.targets.count++];
      t.id = 4;
      // 0.35 is where point 30 of the first walk would have been, and the ID is the same, so the
      // track carries on without a jump.
      t.x = 0.35f + 0.01f * i;
      t.y = 0.4f;
      t.w = 0.05f;
      t.h = 0.2f;
    }
    in.period_end = i == 30;
    IVSSEARCH_InputData(b.h, &in, sizeof in);
  }
  uint8_t* buf;
  uint32_t len;
  IVSSEARCH_GetInfo(b.h, &buf, &len);
  out.resize(len);
  // The builder stores times counted from its first frame, so the offset of 1200 puts the
  // continuation back at its place after the first stream.
  ASSERT_EQ(m.Feed(out, 1200, 0, 100), kIvsOk);
  ASSERT_GE(m.hits.v.size(), 1u);
  // The joined track's first time is the kept segment's (0): 0 s, 0 ms.
  EXPECT_EQ(m.hits.v[0].first, 0u);
  EXPECT_EQ(m.hits.v[0].second, 0u);
}

TEST(IvsMatcher, BlockFields) {
  Matcher m;
  const auto blk = TrackBlock(0x0A0B0C0D, 1401969600, 250, 80, {{1, 2, 3, 4}, {5, 6, 7, 8}});
  uint8_t data[64];
  struct Case {
    uint32_t code;
    uint32_t rc, found, length;
    uint32_t first_byte;
  };
  // Codes 2, 4097 and 12289 are known but missing from this block, which is a success with nothing
  // found; 9 and 4101 are not known at all. The first bytes show little-endian order: 0x0A0B0C0D
  // starts with 0x0D.
  const Case cases[] = {{1, kIvsOk, 1, 4, 0x0D},  {2, kIvsOk, 0, 0, 0},      {4, kIvsOk, 1, 4, 0xC0},
                        {5, kIvsOk, 1, 2, 250},   {6, kIvsOk, 1, 2, 80},     {7, kIvsOk, 1, 2, 2},
                        {8, kIvsOk, 1, 16, 1},    {4097, kIvsOk, 0, 0, 0},   {12289, kIvsOk, 0, 0, 0},
                        {9, kIvsErrSizing, 0, 0, 0}, {4101, kIvsErrSizing, 0, 0, 0}};
  for (const Case& c : cases) {
    IvsFieldRequest req{c.code, blk.data(), static_cast<uint32_t>(blk.size())};
    // Starting at 99 proves that the call itself writes the zeros expected for a missing field.
    IvsFieldResult res{data, sizeof data, 99, 99};
    EXPECT_EQ(IVSSEARCH_GetBlockField(m.h, 4, &req, &res), c.rc) << c.code;
    if (c.rc != kIvsOk) continue;
    EXPECT_EQ(res.found, c.found) << c.code;
    EXPECT_EQ(res.length, c.length) << c.code;
    if (c.found) {
      EXPECT_EQ(data[0], c.first_byte) << c.code;
    }
  }
  IvsFieldRequest req{8, blk.data(), static_cast<uint32_t>(blk.size())};
  // The two boxes take 16 bytes and only 8 are offered.
  IvsFieldResult small{data, 8, 0, 0};
  EXPECT_EQ(IVSSEARCH_GetBlockField(m.h, 4, &req, &small), kIvsErrRoom);
  IvsFieldResult res{data, sizeof data, 0, 0};
  EXPECT_EQ(IVSSEARCH_GetBlockField(m.h, 3, &req, &res), kIvsErrSizing);
  EXPECT_EQ(IVSSEARCH_GetBlockField(nullptr, 4, &req, &res), kIvsErrType);
  EXPECT_EQ(IVSSEARCH_GetBlockField(m.h, 4, nullptr, &res), kIvsErrType);
  req.length = 30;  // the block says 52
  EXPECT_EQ(IVSSEARCH_GetBlockField(m.h, 4, &req, &res), 0u);
}

}  // namespace
