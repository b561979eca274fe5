/*
 * Checks the SMD entry points by their return codes, by what they write and by what they leave
 * alone. A fixture usually supplies the instance, picture and result record, and some tests reach
 * through the handle to set or inspect internal state. Parts of the result are read as raw bytes,
 * which pins the record's offsets together with its values. Case tables run in order, and where
 * they share one instance a row can see what an earlier row changed.
 */
#include "algo/smd/smd.h"

#include <gtest/gtest.h>

#include <vector>

#include "algo/smd/smd_test_util.h"

namespace {

TEST(SmdApi, MemSizeBySize) {
  struct Case {
    uint16_t w, h;
    LibResult rc;
    uint32_t size;
  };
  const Case cases[] = {{176, 144, kSmdOk, 2127692}, {176, 120, kSmdOk, 1848908},
                        {160, 120, kSmdOk, 1722188}, {160, 90, kSmdOk, 1405388},
                        {176, 90, kSmdErrSize, 7},   {320, 240, kSmdErrSize, 7}};
  for (const Case& c : cases) {
    SmdPicture p{};
    p.image_width = c.w;
    p.image_height = c.h;
    // Starts at 7 so that the refused sizes can show the output word was left untouched.
    uint32_t size = 7;
    EXPECT_EQ(ZEVSMD_GetMemSize(&p, &size), c.rc) << c.w << "x" << c.h;
    EXPECT_EQ(size, c.size);
  }
  SmdPicture p{};
  EXPECT_EQ(ZEVSMD_GetMemSize(nullptr, nullptr), kSmdErrNull);
  // The picture is 0 x 0 here, yet the null pointer is what gets reported: it is checked before
  // the size.
  EXPECT_EQ(ZEVSMD_GetMemSize(&p, nullptr), kSmdErrNull);
}

TEST(SmdApi, CreateChecksBlock) {
  for (auto [w, h] : {std::pair{176, 144}, {176, 120}, {160, 120}, {160, 90}}) {
    SmdPicture p{};
    p.image_width = static_cast<uint16_t>(w);
    p.image_height = static_cast<uint16_t>(h);
    uint32_t size = 0;
    ASSERT_EQ(ZEVSMD_GetMemSize(&p, &size), kSmdOk);
    std::vector<uint8_t> mem(size);
    SmdHandle* handle = nullptr;
    // One byte short of the stated size is enough for a refusal.
    MemTab small{size - 1, 128, mem.data()};
    EXPECT_EQ(ZEVSMD_Create(&p, &small, &handle), kSmdErrLength);
    MemTab nobase{size, 128, nullptr};
    EXPECT_EQ(ZEVSMD_Create(&p, &nobase, &handle), kSmdErrNull);
    MemTab ok{size, 128, mem.data()};
    EXPECT_EQ(ZEVSMD_Create(&p, &ok, &handle), kSmdOk) << w << "x" << h;
    // Layout takes the handle as the first area, so it sits at the very start of the block.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(handle), mem.data());
    // The block is still good, so the width is what causes this refusal.
    p.image_width = 100;
    EXPECT_EQ(ZEVSMD_Create(&p, &ok, &handle), kSmdErrSize);
  }
}

TEST(SmdApi, ProcessChecks) {
  SmdFixture f;
  std::vector<uint8_t> grey(160 * 120, 80);
  f.pic.plane[0] = grey.data();
  // The other arguments are valid, so the null second plane alone causes the refusal, even though
  // its pixels are not read.
  f.pic.plane[1] = nullptr;
  EXPECT_EQ(ZEVSMD_Process(f.handle, &f.pic, &f.frame_time, 0, &f.res, 1020), kSmdErrNull);
  f.pic.plane[1] = f.chroma.data();
  // SmdResult is 1020 bytes; 1016 is four short, and the length has to match exactly.
  EXPECT_EQ(ZEVSMD_Process(f.handle, &f.pic, &f.frame_time, 0, &f.res, 1016), kSmdErrLength);
  EXPECT_EQ(ZEVSMD_Process(f.handle, &f.pic, nullptr, 0, &f.res, 1020), kSmdErrNull);
  EXPECT_EQ(ZEVSMD_Process(nullptr, &f.pic, &f.frame_time, 0, &f.res, 1020), kSmdErrNull);
  // Succeeds on the same handle, so the refused calls above did not spoil the instance.
  EXPECT_EQ(ZEVSMD_Process(f.handle, &f.pic, &f.frame_time, 0, &f.res, 1020), kSmdOk);
}

TEST(SmdApi, ConfigKeyChecksInOrder) {
  SmdFixture f;
  SmdParam p{1, 2};
  SmdRuleList rules{};
  SmdShieldList shields{};
  uint32_t version = 0;
  struct Case {
    bool set;
    // False passes a null handle in place of the fixture's.
    bool handle;
    uint32_t key;
    void* rec;
    int32_t len;
    LibResult rc;
  };
  // Rows with two faults pin which one is reported. Get of SMD_KEY_PARAM without a handle gives
  // the length error for 7 bytes but the null error for 8, because length is checked before the
  // handle there. Keys meant for Get fail on Set, and the reverse.
  const Case cases[] = {
      {true, false, SMD_KEY_PARAM, &p, 8, kSmdErrNull},
      {true, true, SMD_KEY_RESET, nullptr, 0, kSmdOk},
      {true, true, SMD_KEY_PARAM, nullptr, 8, kSmdErrNull},
      {true, true, SMD_KEY_PARAM, &p, 4, kSmdErrLength},
      {true, true, SMD_KEY_SET_SHIELD, nullptr, 356, kSmdErrLength},
      {true, true, SMD_KEY_SET_SHIELD, &shields, 355, kSmdErrLength},
      {true, true, SMD_KEY_SET_RULES, nullptr, 2948, kSmdErrLength},
      {true, true, SMD_KEY_SET_RULES, &rules, 2947, kSmdErrLength},
      {true, true, SMD_KEY_RULES, &rules, 2948, kSmdErrKey},
      {true, true, SMD_KEY_SHIELD, &shields, 356, kSmdErrKey},
      {true, true, SMD_KEY_VERSION, &version, 4, kSmdErrKey},
      {false, false, SMD_KEY_RULES, &rules, 2948, kSmdErrNull},
      {false, true, SMD_KEY_RULES, nullptr, 2948, kSmdErrNull},
      {false, true, SMD_KEY_RULES, &rules, 2947, kSmdErrLength},
      {false, true, SMD_KEY_SHIELD, &shields, 352, kSmdErrLength},
      {false, false, SMD_KEY_PARAM, nullptr, 8, kSmdErrNull},
      {false, false, SMD_KEY_PARAM, &p, 7, kSmdErrLength},
      {false, false, SMD_KEY_PARAM, &p, 8, kSmdErrNull},
      {false, false, SMD_KEY_VERSION, &version, 8, kSmdErrLength},
      {false, false, SMD_KEY_VERSION, nullptr, 4, kSmdErrNull},
      {false, true, SMD_KEY_RESET, &p, 0, kSmdErrKey},
      {false, true, SMD_KEY_SET_RULES, &rules, 2948, kSmdErrKey},
      {false, true, 3, &p, 8, kSmdErrKey},
  };
  for (const Case& c : cases) {
    SmdHandle* h = c.handle ? f.handle : nullptr;
    const LibResult rc = c.set ? ZEVSMD_SetConfig(h, c.key, c.rec, c.len)
                               : ZEVSMD_GetConfig(h, c.key, c.rec, c.len);
    EXPECT_EQ(rc, c.rc) << (c.set ? "set" : "get") << " key " << c.key << " len " << c.len;
  }
  // Works without a handle. The word was still 0 until now, as the failing version rows above
  // write nothing.
  EXPECT_EQ(ZEVSMD_GetConfig(nullptr, SMD_KEY_VERSION, &version, 4), kSmdOk);
  EXPECT_EQ(version, 0x04051CC5u);
}

TEST(SmdApi, ParameterRoundTrips) {
  SmdFixture f;
  struct Case {
    uint32_t id;
    int32_t value;
    LibResult rc;
    // What Get returns after the attempt. For a refused set this is the value held before: 6 is
    // refused for ID 1 and 3 remains, then 2 is accepted and replaces it.
    int32_t get;
  };
  // ID 0x11001 refuses 15 although 15 is its starting value, so a default need not be settable.
  // For the unknown ID 0x12345 the fixture's GetParam gives back -12345.
  const Case cases[] = {
      {1, 6, kSmdErrKey, 3},     {1, 2, kSmdOk, 2},          {4, 1, kSmdOk, 1},
      {7, 5, kSmdOk, 5},         {12, 3, kSmdErrKey, 0},     {0x10001, 2, kSmdOk, 2},
      {0x10002, 2, kSmdErrKey, 3}, {0x10004, 5000, kSmdOk, 5000}, {0x11001, 15, kSmdErrKey, 15},
      {0x11001, 9, kSmdOk, 9},   {0x13002, 37, kSmdOk, 37},  {0x13001, 101, kSmdErrKey, 80},
      {0x20000, -7, kSmdOk, -7}, {0x80000000, 99, kSmdOk, 99}, {0x12345, 1, kSmdErrKey, -12345},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.SetParam(c.id, c.value), c.rc) << std::hex << c.id << " = " << c.value;
    EXPECT_EQ(f.GetParam(c.id), c.get) << std::hex << c.id;
  }
  // Levels are stored; processing uses the mapped values.
  EXPECT_EQ(f.handle->settings->k, 13);
  EXPECT_EQ(f.handle->settings->contrast, 150);
  EXPECT_EQ(f.handle->settings->loss_max, 45);
  SmdParam unknown{0x12345, 0};
  // Set refused this ID in the table; Get refuses it with the same code.
  EXPECT_EQ(ZEVSMD_GetConfig(f.handle, SMD_KEY_PARAM, &unknown, 8), kSmdErrKey);
}

TEST(SmdApi, ParameterDefaults) {
  SmdFixture f;
  const std::pair<uint32_t, int32_t> levels[] = {{1, 3}, {2, 2}, {3, 3}, {4, 0}, {5, 2},
                                                 {6, 3}, {7, 3}, {8, 3}, {9, 3}, {10, 3},
                                                 {11, 1}, {12, 0}, {13, 0}, {14, 1}, {15, 1}};
  for (auto [id, v] : levels) EXPECT_EQ(f.GetParam(id), v) << id;
  const std::pair<uint32_t, int32_t> internal[] = {
      {0x10001, 1}, {0x10002, 3}, {0x10003, 1}, {0x10004, 560}, {0x10005, 1000},
      {0x11001, 15}, {0x11002, 25}, {0x12001, 15}, {0x13001, 80}, {0x13002, 50},
      {0x20000, 0}, {0x80000000, 0}};
  for (auto [id, v] : internal) EXPECT_EQ(f.GetParam(id), v) << std::hex << id;
  // Accepted, not stored: Get returns 1 and leaves the value word.
  SmdParam p{0x12004, 4242};
  // The range check still applies to an ID whose value is not stored: 49 is refused and 200
  // passes.
  EXPECT_EQ(f.SetParam(0x12004, 49), kSmdErrKey);
  EXPECT_EQ(f.SetParam(0x12004, 200), kSmdOk);
  EXPECT_EQ(ZEVSMD_GetConfig(f.handle, SMD_KEY_PARAM, &p, 8), kSmdOk);
  // Neither the accepted 200 nor a default shows up: GetConfig reads the record in and copies it
  // back, so 4242 survives.
  EXPECT_EQ(p.value, 4242);
  // Ids 1, 2 and 10 start with internal values that match no level.
  EXPECT_EQ(f.handle->settings->k, 16);
  EXPECT_EQ(f.handle->settings->age_step, 4);
  EXPECT_EQ(f.handle->settings->id10, 15000);
}

TEST(SmdApi, EmptySceneAndUntouchedBytes) {
  SmdFixture f;
  std::vector<uint8_t> grey(160 * 120, 90);
  // Filling the record with 0xEE beforehand makes writes visible: a byte that still reads 0xEE was
  // left alone.
  std::memset(&f.res, 0xEE, sizeof f.res);
  ASSERT_EQ(f.Process(grey.data()), kSmdOk);
  // Offsets 0, 1, 156, 1004 and 1018 are alarm, zero, target_num, track_ready and attention.
  const auto* b = reinterpret_cast<const uint8_t*>(&f.res);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[156], 0);
  EXPECT_EQ(b[1004], 0);
  // The attention level is 1, not 0, on a flat first frame with no targets.
  EXPECT_EQ(b[1018], 1);
  // Alarm fields, padding and the track fields keep what the caller left there.
  for (int off : {2, 7, 8, 9, 16, 128, 140, 157, 164, 1005, 1008, 1012, 1016, 1019})
    EXPECT_EQ(b[off], 0xEE) << off;
}

TEST(SmdApi, GetMemSizeFitsLayout) {
  // The instance plus every area fits the size handed out, with room to spare.
  SmdFixture f(176, 144);
  const auto* base = reinterpret_cast<const uint8_t*>(f.handle);
  // Layout takes scratch_area last, so its end is the end of the used bytes. An area added after
  // it would escape this check.
  const uint8_t* end = f.handle->scratch_area + kSmdScratchSize;
  EXPECT_LE(end - base, static_cast<std::ptrdiff_t>(f.mem.size()));
  // Bump rounds the start of an area up to a multiple of 16, counted from the block's base.
  EXPECT_EQ((f.handle->scratch_area - base) % 16, 0);
}

}  // namespace

#include "algo/smd/smd_rules.h"

namespace {

// Follows one alarm from the queue into the bytes of the result. Process clears frame_alarm on
// entry, yet an alarm queued before the call still comes out, so the queue must be kept apart from
// frame_alarm.
TEST(SmdApi, AlarmBytesInResult) {
  SmdFixture f;
  f.handle->bg->n = kSmdWarmupFrames;  // rules are in force
  SmdAlarmRecord a{};
  a.flag = 1;
  a.rule_id = 7;
  a.rule_type = 1;
  a.event_type = 8;
  a.words[0] = 2000;
  a.words[5] = -3;
  a.polygon.vertex_num = 4;
  a.polygon.vertex[3] = {0.25f, 0.75f};
  a.target_id = 0x01020304;
  a.box = {0.5f, 0.25f, 0.125f, 1.0f};
  SmdQueueAlarm(f.handle, a);
  std::vector<uint8_t> grey(160 * 120, 90);
  std::memset(&f.res, 0xEE, sizeof f.res);
  ASSERT_EQ(f.Process(grey.data()), kSmdOk);
  const auto* b = reinterpret_cast<const uint8_t*>(&f.res);
  // Puts the word together from single bytes, low byte first, so the byte order in the record is
  // checked too.
  auto le32 = [&](int off) {
    return static_cast<uint32_t>(b[off] | b[off + 1] << 8 | b[off + 2] << 16 | b[off + 3] << 24);
  };
  auto fl = [&](int off) {
    float v;
    std::memcpy(&v, b + off, 4);
    return v;
  };
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[8], 7);
  EXPECT_EQ(b[9], 1);
  EXPECT_EQ(b[10], 0xEE);
  EXPECT_EQ(le32(16), 8u);
  EXPECT_EQ(le32(20), 2000u);
  // The words start at 20, so words[5] lies at 20 + 5 x 4 = 40, and -3 reads as 0xFFFFFFFD.
  EXPECT_EQ(le32(40), 0xFFFFFFFDu);
  EXPECT_EQ(le32(44), 4u);
  // The polygon starts at 44 with its vertex count, so vertices begin at 48 and vertex[3] has x at
  // 72 and y at 76.
  EXPECT_FLOAT_EQ(fl(48 + 8 * 3), 0.25f);
  EXPECT_FLOAT_EQ(fl(52 + 8 * 3), 0.75f);
  EXPECT_EQ(le32(128), 0x01020304u);
  // Padding behind target_id is not written.
  EXPECT_EQ(b[132], 0xEE);
  EXPECT_FLOAT_EQ(fl(140), 0.5f);
  EXPECT_FLOAT_EQ(fl(144), 0.25f);
  EXPECT_FLOAT_EQ(fl(148), 0.125f);
  EXPECT_FLOAT_EQ(fl(152), 1.0f);
  EXPECT_EQ(b[156], 0);
  // The next frame has no alarm: byte 0 clears, the alarm fields keep their values.
  ASSERT_EQ(f.Process(grey.data()), kSmdOk);
  // The pointer b still refers to f.res, so it now shows the second frame's bytes.
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[8], 7);
  EXPECT_EQ(le32(128), 0x01020304u);
}

TEST(SmdApi, ResetKeepsConfigurationAndIdCounter) {
  SmdFixture f;
  ASSERT_EQ(f.SetParam(7, 5), kSmdOk);
  // State is planted straight into the instance, with values that differ from what a reset leaves,
  // so that a missed field would show.
  f.handle->tracker->id_counter = 12;
  f.handle->targets[4].active = 1;
  f.handle->bg->n = 100;
  f.handle->tracker->map[77] = 3;
  ASSERT_EQ(ZEVSMD_SetConfig(f.handle, SMD_KEY_RESET, nullptr, 0), kSmdOk);
  EXPECT_EQ(f.handle->bg->n, 0u);
  EXPECT_EQ(f.handle->targets[4].active, 0);
  // Layout gives the map the same 128 at creation.
  EXPECT_EQ(f.handle->tracker->map[77], 128);
  // The counter is kept, so a reset does not start the numbering over.
  EXPECT_EQ(f.handle->tracker->id_counter, 12u);
  // The default for ID 7 is 3, so reading 5 shows that the setting outlived the reset.
  EXPECT_EQ(f.GetParam(7), 5);
}

}  // namespace
