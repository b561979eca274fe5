// StreamPackTS hands the packer the frame's pieces where the encoder left them: packs in
// one piece or two (wrapped around the encoder's buffer), and the packets in the net
// pool are those of the frame gathered into one run.
#include <gtest/gtest.h>

#include <vector>

#include "venc/enc_param.h"
#include "venc/pack/pack_drivers.h"
#include "venc/pack_deliver.h"
#include "venc/pack_svc_test_util.h"

namespace {

using packsvc::Nal;
using packsvc::TestFrame;

class TsPath : public packsvc::PackSvcTest {};

TEST_F(TsPath, PiecesGiveThePacketsOfTheGatheredFrame) {
  Start(0, PT_TS);
  LocalRecord(0, kStreamVideo);
  const NetPoolDesc& pool = NetPool(0);
  struct Case {
    std::vector<std::vector<uint8_t>> nals;
    std::vector<uint32_t> split;
  } cases[] = {
      {{Nal(0x67, 12), Nal(0x68, 4), Nal(0x65, 30000, 3)}, {0, 2, 7777}},  // key frame
      {{Nal(0x41, 5000, 9)}, {1}},
      {{Nal(0x41, 179, 5)}, {}},
      {{Nal(0x41, 9000, 4), Nal(0x41, 200, 6)}, {8100, 199}},
  };
  packtest::TsPacker ref(false);
  packtest::Out want(1u << 20);
  uint64_t pts = 1000000;
  for (const Case& c : cases) {
    TestFrame f;
    f.nals = c.nals;
    f.split = c.split;
    f.pts = pts;
    ASSERT_EQ(StreamPackTS(0, f.Stream(), 1), 0);
    std::vector<uint8_t> run;
    for (const auto& n : c.nals) run.insert(run.end(), n.begin(), n.end());
    ASSERT_EQ(ref.Run(want, TS_FRAME_VIDEO, c.nals.size() > 2, run.data(),
                      static_cast<uint32_t>(run.size()), Pts45k(pts)),
              kPackOk);
    pts += 40000;
  }
  EXPECT_EQ(Bytes(pool), want.Bytes());
}

}  // namespace
