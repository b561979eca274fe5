/*
 * Checks time conversion, block bytes, track life and attention levels. The track tests drive
 * SmdUpdateTrackIndex through a fixture that writes the target list directly and moves a clock on
 * after each call, so a track's length and start time follow from the number of frames. Blocks are
 * read back through SmdTrackBlockOf.
 */
#include "algo/smd/smd_output.h"

#include <gtest/gtest.h>

#include <vector>

#include "algo/smd/smd_test_util.h"
#include "core/wire/le.h"

namespace {

SysTime At(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return {static_cast<uint16_t>(y), static_cast<uint16_t>(mo), 0, static_cast<uint16_t>(d),
          static_cast<uint16_t>(h), static_cast<uint16_t>(mi), static_cast<uint16_t>(s),
          static_cast<uint16_t>(ms)};
}

// Covers a common year after February, a leap year after February, the first second after the
// epoch and the end of a year.
TEST(SmdOutput, StartSeconds) {
  EXPECT_EQ(SmdStartSeconds(At(2014, 6, 5, 12, 0, 0)), 1401969600u);
  EXPECT_EQ(SmdStartSeconds(At(2000, 3, 1, 0, 0, 0)), 951868800u);
  EXPECT_EQ(SmdStartSeconds(At(1970, 1, 1, 0, 0, 1)), 1u);
  EXPECT_EQ(SmdStartSeconds(At(2023, 12, 31, 23, 59, 59)), 1704067199u);
}

TEST(SmdOutput, TrackBlockBytes) {
  SmdTrackRecord rec{};
  rec.id = 0x01020304;
  rec.start_sec = 1401969600;
  rec.start_ms = 250;
  rec.n = 3;
  rec.duration = 120;
  const uint16_t s[3][4] = {{1, 2, 3, 4}, {0x1111, 0x2222, 0x3333, 0x4444}, {65535, 0, 7, 8}};
  std::memcpy(rec.sample, s, sizeof s);
  // 436 bytes is the largest block, 36 + 8 x 50; this one fills 60, and multi-byte fields are
  // expected low byte first.
  uint8_t out[436];
  ASSERT_EQ(SmdWriteTrackBlock(rec, out), 60u);
  const uint8_t golden[60] = {
      0x54, 0x47, 0x47, 0x10, 60,   0,    0x00, 0x80, 0x01, 0x43, 0x00, 0x10, 51,   0,    0x00,
      0x80, 0x42, 0x10, 44,   0,    0x00, 0x9E, 0x04, 0x03, 0x02, 0x01, 0xC0, 0x5B, 0x90, 0x53,
      250,  0,    120,  0,    3,    0,    1,    0,    2,    0,    3,    0,    4,    0,    0x11,
      0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44, 0xFF, 0xFF, 0,    0,    7,    0,    8,    0};
  EXPECT_EQ(std::vector<uint8_t>(out, out + 60), std::vector<uint8_t>(golden, golden + 60));
}

// Frame shows the given ids for one frame and then advances 40 ms, so a track starts at the time
// before the step. Seconds do not carry into minutes, which limits a test to 1500 frames. Samples
// needs a ready block.
struct Index : SmdFixture {
  SysTime now = At(2014, 6, 5, 12, 0, 0, 0);
  void Frame(std::initializer_list<uint32_t> ids) {
    res.target_num = 0;
    for (uint32_t id : ids) {
      SmdTarget& t = res.target[res.target_num++];
      t = {};
      t.id = id;
      t.box = {0.25f, 0.5f, 0.125f, 1.0f};
    }
    SmdUpdateTrackIndex(handle, now, &res);
    now.zero = static_cast<uint16_t>(now.zero + 40);
    if (now.zero >= 1000) {
      now.zero = static_cast<uint16_t>(now.zero - 1000);
      ++now.second;
    }
  }
  uint16_t Samples() const { return wire::RdLe16(SmdTrackBlockOf(handle, &res) + 34); }
};

TEST(SmdOutput, ThreeFramesThenGone) {
  Index f;
  for (int i = 0; i < 3; ++i) {
    f.Frame({4});
    EXPECT_EQ(f.res.track_ready, 0);
  }
  // The track closes on the first frame without its target, and that same call hands the block
  // out: three samples, 120 ms.
  f.Frame({});
  ASSERT_EQ(f.res.track_ready, 1);
  const uint8_t* b = SmdTrackBlockOf(f.handle, &f.res);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(wire::RdLe16(b + 4), 60);
  EXPECT_EQ(wire::RdLe16(b + 12), 51);
  EXPECT_EQ(wire::RdLe16(b + 18), 44);
  EXPECT_EQ(wire::RdLe16(b + 32), 120);
  EXPECT_EQ(wire::RdLe32(b + 22), 4u);
  EXPECT_EQ(wire::RdLe16(b + 36), 16383);  // 0.25 x 65,535, whole part
  EXPECT_EQ(wire::RdLe16(b + 42), 65535);
  EXPECT_EQ(f.res.track_start_sec, 1401969600u);
  EXPECT_EQ(f.res.track_start_ms, 0);
  f.Frame({});
  EXPECT_EQ(f.res.track_ready, 0);
  EXPECT_EQ(SmdTrackBlockOf(f.handle, &f.res), nullptr);
}

// Id 8 is visible in frames 0 to 119. Records close by length at frames 49 and 99, and the last
// closes at frame 120, when the target is missing.
TEST(SmdOutput, LongTrackGivesBlocksOf50And50And20) {
  Index f;
  std::vector<std::pair<uint16_t, uint16_t>> blocks;  // samples, start ms
  for (int i = 0; i < 125; ++i) {
    f.Frame(i < 120 ? std::initializer_list<uint32_t>{8} : std::initializer_list<uint32_t>{});
    if (f.res.track_ready) blocks.push_back({f.Samples(), f.res.track_start_ms});
  }
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].first, 50);
  EXPECT_EQ(blocks[1].first, 50);
  EXPECT_EQ(blocks[2].first, 20);
  EXPECT_EQ(blocks[0].second, 0);
  EXPECT_EQ(blocks[1].second, 0);    // 50 frames of 40 ms later: 2 s on
  EXPECT_EQ(blocks[2].second, 0);
}

// All eleven close in the first empty frame before anything is popped, so the queue of ten fills
// and the last record is dropped. That frame already hands one out, and the remaining nine follow
// singly.
TEST(SmdOutput, ElevenVanishTenQueuedOnePerFrame) {
  Index f;
  f.Frame({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  int handed = 0;
  for (int i = 0; i < 12; ++i) {
    f.Frame({});
    handed += f.res.track_ready;
    EXPECT_EQ(f.res.track_ready, i < 10 ? 1 : 0) << i;
  }
  EXPECT_EQ(handed, 10);
}

TEST(SmdOutput, AttentionLevelBySeedWindow) {
  // value16 is the window plus 10: 25 / 20 is 1 and gives level 9, while 19 and 14 divide to 0 and
  // give 10.
  for (auto [window, level] : {std::pair{15, 9}, {9, 10}, {4, 10}}) {
    SmdFixture f;
    SmdTrack& t = f.handle->targets[2];
    t.active = t.seen = t.moving = 1;
    t.state = 3;
    t.value16 = static_cast<uint16_t>(window + 10);
    SmdUpdateAttention(f.handle, &f.res);
    EXPECT_EQ(f.res.attention, level) << window;
    // The level belongs to the slot: it stays when the target is no longer reportable.
    t.seen = 0;
    SmdUpdateAttention(f.handle, &f.res);
    EXPECT_EQ(f.res.attention, level);
    // An inactive slot is skipped, so the result falls back to 1 although the slot's own attention
    // value is not cleared here.
    t.active = 0;
    SmdUpdateAttention(f.handle, &f.res);
    EXPECT_EQ(f.res.attention, 1);
  }
}

// The two samples taken before the reset must still come out as a block on the next frame.
TEST(SmdOutput, ResetClosesOpenTracks) {
  Index f;
  f.Frame({3});
  f.Frame({3});
  ASSERT_EQ(ZEVSMD_SetConfig(f.handle, SMD_KEY_RESET, nullptr, 0), kSmdOk);
  f.Frame({});
  ASSERT_EQ(f.res.track_ready, 1);
  EXPECT_EQ(f.Samples(), 2);
}

}  // namespace
