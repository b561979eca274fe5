/*
 * Feeds made-up detection results and clock times into the history, one call per frame, and checks
 * the records that come back in the same result. The fixture keeps one history for a whole test,
 * so each call builds on those before it. An update that lacks a known id ends that appearance,
 * and waiting records leave one per update, which is why the tests finish with empty frames.
 */
#include "algo/facedet/fd_history.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Seconds carry into minutes and hours, so At(3725) is 01:02:05; ms does not carry and must stay
// below 1000.
SysTime At(int sec, int ms = 0) {
  // 2016-03-01 00:00:00 plus sec seconds (below one day).
  return SysTime{2016, 3, 2, 1, uint16_t(sec / 3600), uint16_t(sec / 60 % 60), uint16_t(sec % 60), uint16_t(ms)};
}

struct History : ::testing::Test {
  std::unique_ptr<FdHistory> h = std::make_unique<FdHistory>();
  void SetUp() override {
    // The clear wipes max_boxes too, so the limit has to be set after it.
    std::memset(h.get(), 0, sizeof(*h));
    h->max_boxes = 50;
  }
  static FdResult Faces(std::vector<uint32_t> ids, float score = -1) {
    FdResult r{};
    r.face_count = uint8_t(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
      FdFace& f = r.face[i];
      f.id = ids[i];
      f.x = 0.25f;
      f.y = 0.5f;
      f.w = 0.125f;
      f.h = 0.2f;
      f.confidence = uint8_t(40 + i);
      // A negative argument stands for no score; other values are stored by their bit pattern, not
      // converted.
      if (score < 0) {
        f.score = kFdNoScore;
      } else {
        std::memcpy(&f.score, &score, 4);
      }
    }
    return r;
  }
  FdResult Step(std::vector<uint32_t> ids, const SysTime& t, float score = -1, uint32_t frame = 0) {
    FdResult r = Faces(ids, score);
    FdHistoryUpdate(h.get(), &r, t, frame);
    return r;
  }
};

TEST(HistoryCalendar, SecondsSince1970) {
  EXPECT_EQ(FdSeconds(SysTime{2016, 3, 2, 1, 0, 0, 0, 0}), 1456790400u);
  EXPECT_EQ(FdSeconds(SysTime{1970, 1, 4, 1, 0, 0, 0, 0}), 0u);
  EXPECT_EQ(FdSeconds(SysTime{2014, 10, 4, 16, 12, 30, 15, 0}), 1413462615u);
  // The weekday is given as 0 although this date was a Saturday, so the seconds must follow from
  // the other fields alone.
  EXPECT_EQ(FdSeconds(SysTime{2015, 2, 0, 28, 23, 59, 59, 0}), 1425167999u);
}

TEST_F(History, ThreeFramesThenGoneGivesOneRecordByteForByte) {
  // Only this call passes a frame number, and the finished record must still hold it.
  Step({7}, At(0, 100), 0.5f, 0xCAFE);
  Step({7}, At(0, 140), 0.75f);
  Step({7}, At(0, 180));
  const FdResult r = Step({}, At(0, 220));
  ASSERT_EQ(r.has_record, 1);
  ASSERT_NE(r.record, nullptr);
  EXPECT_EQ(r.record_start_sec, 1456790400u);
  EXPECT_EQ(r.record_start_ms, 100);
  // Box: x 0.25 -> 16384, y 0.5 -> 32768, w 0.125 -> 8192, h 0.2 -> 13107.
  std::vector<uint8_t> want = {0x54, 0x47, 0x47, 0x10, 94, 0, 0x00, 0xE0, 0x01, 0x43, 0x01, 0x10, 85, 0, 0x00, 0xE0,
                               0x42, 0x10, 48, 0, 0x00, 0xBE, 7, 0, 0, 0, 0xFE, 0xCA, 0, 0,
                               0x80, 0xDB, 0xD4, 0x56,  // 1456790400
                               100, 0, 120, 0, 3, 0};
  for (int k = 0; k < 3; ++k) {
    for (uint8_t b : {0x00, 0x40, 0x00, 0x80, 0x00, 0x20, 0x33, 0x33}) want.push_back(b);
  }
  for (uint8_t b : {0x4D, 0x10, 0x0E, 0x00, 0x00, 0x10, 100, 0, 0, 0, 0, 0, 0, 0, 0x48, 0x10, 16, 0,
                    0x00, 0x00, 0x00, 0x60, 40, 0, 0, 0, 1, 0, 0xEE, 0x02}) {
    want.push_back(b);
  }
  ASSERT_EQ(want.size(), 94u);
  EXPECT_EQ(std::vector<uint8_t>(r.record, r.record + 94), want);
  EXPECT_EQ(Step({}, At(1)).has_record, 0) << "one record per appearance";
}

TEST_F(History, FullEntriesRestartWithTheirOwnStart) {
  h->max_boxes = 10;
  std::vector<std::pair<int, uint32_t>> records;  // n, start ms
  for (int f = 0; f < 27; ++f) {
    // Frames are 40 ms apart, so ten boxes span 400 ms: frames 0-9, 10-19 and 20-24 start at 0,
    // 400 and 800 ms. The empty calls at the end close the last entry.
    const FdResult r = Step(f < 25 ? std::vector<uint32_t>{3} : std::vector<uint32_t>{}, At(f / 25, (f % 25) * 40));
    if (r.has_record) records.push_back({r.record[38], r.record_start_ms + 1000 * (r.record_start_sec - 1456790400u)});
  }
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], std::make_pair(10, 0u));
  EXPECT_EQ(records[1], std::make_pair(10, 400u));
  EXPECT_EQ(records[2], std::make_pair(5, 800u));
}

TEST_F(History, ElevenLeavingDrainOverNineCalls) {
  std::vector<uint32_t> ids;
  for (uint32_t i = 1; i <= 11; ++i) ids.push_back(i);
  Step(ids, At(0));
  int reported = 0;
  for (int call = 0; call < 12; ++call) reported += Step({}, At(1 + call)).has_record;
  EXPECT_EQ(reported, 9) << "the queue holds nine waiting appearances";
}

TEST_F(History, NoScoreGivesFlagAndScoreZero) {
  Step({1}, At(0));
  const FdResult r = Step({}, At(1));
  ASSERT_EQ(r.has_record, 1);
  // One box puts 8 bytes in front of these fields, hence + 8; with three boxes the same flag sits
  // at 66 + 24 = 90.
  EXPECT_EQ(r.record[66 + 8], 0);
  EXPECT_EQ(r.record[68 + 8], 0);
  EXPECT_EQ(r.record[69 + 8], 0);
}

TEST_F(History, FlushQueuesOpenEntries) {
  Step({1, 2}, At(0));
  // The flush closes both entries without an empty frame; the records then leave one per call.
  FdHistoryFlush(h.get(), At(2));
  for (const FdHistEntry& e : h->entry) EXPECT_EQ(e.in_use, 0u);
  EXPECT_EQ(Step({}, At(3)).has_record, 1);
  EXPECT_EQ(Step({}, At(4)).has_record, 1);
  EXPECT_EQ(Step({}, At(5)).has_record, 0);
}

}  // namespace
