#include "vdec/dec_download.h"

#include <gtest/gtest.h>

#include "vdec/dec_test_fixture.h"
#include "vdec/vdec_start.h"

namespace {

class DecDownloadTest : public DecBoardFixture {
 protected:
  void SetUp() override {
    DecBoardFixture::SetUp();
    dip_->viType = 20;
    dip_->decChanCnt = 1;
    ASSERT_EQ(InitDecoder(), 0);
  }
  void TearDown() override {
    g_DecResetMask = 0;
    DecBoardFixture::TearDown();
  }
};

// Zero bytes hold no stream map: a pass that runs the demultiplexer moves the read
// offset over them, one that does not leaves it.
TEST_F(DecDownloadTest, RingRuleThresholdAndBadOffsets) {
  struct Case {
    const char* what;
    uint32_t read, write, resetMask;
    int32_t want;
    bool moves;
  };
  const Case cases[] = {
      {"116 wait across the end", 0x1BFFF0, 100, 0, DEC_PASS_IDLE, false},
      {"255 wait", 0, 255, 0, DEC_PASS_IDLE, false},
      {"256 wait", 0, 256, 0, DEC_PASS_DEMUXED, true},
      {"write offset at the ring size", 0, 0x1C0000, 0, DEC_PASS_IDLE, false},
      {"write offset far outside", 0, 0xFFFFFFF0, 0, DEC_PASS_IDLE, false},
      {"channel in reset", 0, 4096, 1, DEC_PASS_IN_RESET, false},
  };
  DecInputState& s = g_DecInputState[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.in.ringRead = c.read;
    dip_->decRing[0].readOff = c.read;
    dip_->decRing[0].writeOff = c.write;
    g_DecResetMask = c.resetMask;
    EXPECT_EQ(DecDownloadPass(0), c.want);
    EXPECT_EQ(s.in.ringRead != c.read, c.moves);
    EXPECT_EQ(dip_->decRing[0].readOff, s.in.ringRead);
    EXPECT_EQ(dip_->decRing[0].writeOff, c.write);  // the host's word is only read
  }
}

}  // namespace
