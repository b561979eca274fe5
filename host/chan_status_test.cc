/*
 * Checks the channel status decoder on bodies built by hand, both well formed and with heads that
 * promise more than the body holds.
 */
#include "host/chan_status.h"

#include <gtest/gtest.h>

#include "core/wire/le.h"

namespace {

// The range in the head and the number of records are separate arguments, so a body can contradict
// its own head. Each word holds channel * 1000 + its index, which makes a misplaced read visible.
std::vector<uint8_t> Body(uint32_t first, uint32_t last, uint32_t records) {
  std::vector<uint8_t> b(8 + records * 176);
  wire::WrLe32(b.data(), first);
  wire::WrLe32(b.data() + 4, last);
  for (uint32_t r = 0; r < records; ++r)
    for (uint32_t w = 0; w < 44; ++w) wire::WrLe32(b.data() + 8 + r * 176 + 4 * w, (first + r) * 1000 + w);
  return b;
}

TEST(ChanStatus, DecodesEveryRecordOfTheRange) {
  auto b = Body(4, 7, 4);
  ChanStatusMsg m;
  std::string err;
  ASSERT_EQ(DecodeChanStatus(b.data(), static_cast<uint32_t>(b.size()), &m, &err), 0) << err;
  EXPECT_EQ(m.first, 4u);
  EXPECT_EQ(m.last, 7u);
  ASSERT_EQ(m.recs.size(), 4u);
  EXPECT_EQ(m.recs[0].word[0], 4000u);
  // Channel 7, word 43: the last word of the body.
  EXPECT_EQ(m.recs[3].word[43], 7043u);
  std::string line = DescribeChanStatus(7, m.recs[3]);
  EXPECT_NE(line.find("chan 7: signal 7000 std 7001 input std 7002"), std::string::npos) << line;
  EXPECT_NE(line.find("bit rates 7020/7021/7022/7035"), std::string::npos) << line;
}

TEST(ChanStatus, RefusesBodiesThatDoNotHoldTheirRange) {
  struct Case {
    std::vector<uint8_t> body;
    const char* why;
  };
  auto shortOne = Body(0, 3, 4);
  // 711 bytes, where four channels need 712.
  shortOne.pop_back();
  // In the huge range the channel count wraps to 0 in 32 bits, so its 8 bytes would look long
  // enough if the channel limit were not checked first.
  const Case cases[] = {
      {std::vector<uint8_t>(7), "no range"},
      {Body(5, 4, 1), "first above last"},
      {Body(0, 64, 1), "channel beyond 63"},
      {Body(0, 0xFFFFFFFF, 0), "huge range"},
      {shortOne, "one byte short"},
      {Body(0, 1, 1), "one record for two channels"},
  };
  for (const Case& c : cases) {
    ChanStatusMsg m;
    std::string err;
    EXPECT_EQ(DecodeChanStatus(c.body.data(), static_cast<uint32_t>(c.body.size()), &m, &err), -1) << c.why;
    EXPECT_FALSE(err.empty()) << c.why;
  }
}

}  // namespace
