/*
 * Feeds hand-made bodies to the coax decoders and checks the decoded fields, the reply's text form
 * and the error messages for refused input.
 */
#include "host/coax_msgs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CoaxMsgs, DecodesAReplyAndChecksItsSum) {
  // The seven camera bytes add up to 0x13E, so the final 0x3E is the matching 8-bit sum.
  const uint8_t good[9] = {3, 0xB5, 0x00, 0x87, 0x00, 0x00, 0x01, 0x01, 0x3E};
  CoaxReplyMsg m;
  std::string err;
  ASSERT_EQ(DecodeCoaxReply(good, 9, &m, &err), 0) << err;
  EXPECT_EQ(m.chan, 3u);
  EXPECT_EQ(m.bytes[0], 0xB5);
  EXPECT_EQ(m.bytes[7], 0x3E);
  EXPECT_TRUE(m.sumOk);
  EXPECT_EQ(DescribeCoaxReply(m), "chan 3: b5 00 87 00 00 01 01 3e");
  uint8_t bad[9];
  std::copy(good, good + 9, bad);
  // Changes the sum byte alone: decoding still returns 0, and the mismatch shows in sumOk and in
  // the text.
  bad[8] = 0;
  ASSERT_EQ(DecodeCoaxReply(bad, 9, &m, &err), 0) << err;
  EXPECT_FALSE(m.sumOk);
  EXPECT_EQ(DescribeCoaxReply(m), "chan 3: b5 00 87 00 00 01 01 00 (bad sum)");
}

TEST(CoaxMsgs, DecodesBuildAndAbility) {
  const uint8_t build[4] = {4, 0, 0, 0};
  uint32_t code = 0;
  std::string err;
  ASSERT_EQ(DecodeAdBuild(build, 4, &code, &err), 0) << err;
  EXPECT_EQ(code, 4u);
  const uint8_t able[2] = {7, 1};
  CoaxAbilityMsg a;
  ASSERT_EQ(DecodeCoaxAbility(able, 2, &a, &err), 0) << err;
  EXPECT_EQ(a.chan, 7u);
  EXPECT_EQ(a.capable, 1u);
}

TEST(CoaxMsgs, RefusesWrongSizesAndChannels) {
  const std::vector<uint8_t> b(16, 0);
  // Channel 64 is the first one refused; the initializer leaves the seven bytes after 0xB5 zero.
  const uint8_t farChan[9] = {64, 0xB5};
  CoaxReplyMsg r;
  CoaxAbilityMsg a;
  uint32_t code = 0;
  std::string err;
  EXPECT_EQ(DecodeCoaxReply(b.data(), 8, &r, &err), -1);
  EXPECT_EQ(err, "coax reply of 8 bytes, not 9");
  EXPECT_EQ(DecodeCoaxReply(farChan, 9, &r, &err), -1);
  EXPECT_EQ(err, "coax reply for channel 64, outside 0 to 63");
  EXPECT_EQ(DecodeAdBuild(b.data(), 5, &code, &err), -1);
  EXPECT_EQ(DecodeCoaxAbility(b.data(), 0, &a, &err), -1);
  EXPECT_EQ(err, "coax ability of 0 bytes, not 2");
  // With a length of 2 the size check passes, so it is the channel that causes this refusal.
  EXPECT_EQ(DecodeCoaxAbility(farChan, 2, &a, &err), -1);
}

}  // namespace
