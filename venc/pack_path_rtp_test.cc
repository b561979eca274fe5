// StreamPackRTP packs a pack in one piece where the encoder left it and gathers a pack in
// two pieces first: both give the same packets in the net pool.
#include <gtest/gtest.h>

#include <vector>

#include "venc/enc_param.h"
#include "venc/pack_svc_test_util.h"

namespace {

using packsvc::Nal;
using packsvc::TestFrame;

class RtpPath : public packsvc::PackSvcTest {};

TEST_F(RtpPath, WholeAndSplitPacksGiveTheSamePackets) {
  for (uint32_t small : {0u, static_cast<uint32_t>(PT_RTP_SMALL)}) {
    SCOPED_TRACE(small ? "988-byte packets" : "7,988-byte packets");
    SetUp();
    Start(0, PT_RTP | small);
    LocalRecord(0, kStreamVideo);
    NetPoolDesc& pool = NetPool(0);
    // Other frames only: a key frame's information packets carry the time of day.
    const std::vector<std::vector<uint8_t>> nals = {Nal(0x41, 20000, 3), Nal(0x41, 900, 5),
                                                    Nal(0x41, 7, 9)};
    std::vector<uint8_t> pooled[2];
    for (int split = 0; split < 2; ++split) {
      pool.writePos = pool.byteCount = 0;
      encCtrl[0].pack.rtp->seq[0] = 100;
      uint64_t pts = 1000000;
      for (const auto& n : nals) {
        TestFrame f;
        f.nals = {n};
        if (split) f.split = {static_cast<uint32_t>(n.size()) / 3 + 1};
        f.pts = pts;
        ASSERT_EQ(StreamPackRTP(0, f.Stream(), 1, PT_RTP | small), 0);
        pts += 40000;
      }
      pooled[split] = Bytes(pool);
    }
    EXPECT_GT(pooled[0].size(), 20922u);  // the three units, headers on top
    EXPECT_EQ(pooled[0], pooled[1]);
    TearDown();
  }
}

}  // namespace
