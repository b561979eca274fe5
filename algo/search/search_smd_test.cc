// The motion detector's output through the index builder and the matcher: the hit time
// of walk_lr's line crossing.
#include <gtest/gtest.h>

#include <vector>

#include "algo/ivs_rule_make.h"
#include "algo/search/search_handle.h"
#include "algo/search/search_test_util.h"
#include "algo/smd/smd_test_util.h"
#include "core/wire/le.h"
#include "tests/scene/scene.h"

namespace {

constexpr int kW = 160, kH = 120;

SysTime FrameTime(uint32_t n) {
  const uint32_t ms = n * 40;
  SysTime t{2014, 6, 4, 5, 12, 0, 0, 0};
  t.minute = static_cast<uint16_t>(ms / 60000);
  t.second = static_cast<uint16_t>(ms / 1000 % 60);
  t.zero = static_cast<uint16_t>(ms % 1000);
  return t;
}

struct WalkRun {
  std::vector<uint8_t> index = std::vector<uint8_t>(64 * 1024);
  std::vector<uint8_t> vigh = std::vector<uint8_t>(24, 0);
  int crossing = -1;     // first frame whose reported box spans x = 0.5
  int first_seen = -1;
  WalkRun() {
    SmdFixture smd;
    const Scene* scene = SceneFind("walk_lr");
    std::vector<uint8_t> grey(kW * kH);
    SearchFixture builder(1);
    IVSSEARCH_InitIndexBuf(builder.h, index.data(), static_cast<uint32_t>(index.size()));
    constexpr uint32_t kFrames = 320;
    for (uint32_t n = 0; n < kFrames; ++n) {
      SceneRenderGrey(*scene, n, kW, kH, grey.data());
      smd.pic.time = FrameTime(n);
      EXPECT_EQ(smd.Process(grey.data()), kSmdOk);
      IvsIndexInput in{};
      in.time_ms = n * 40;
      in.period_end = n + 1 == kFrames;
      for (int k = 0; k < smd.res.target_num; ++k) {
        const SmdTarget& t = smd.res.target[k];
        in.targets.target[in.targets.count++] = {t.id, 3, {}, t.box.x, t.box.y, t.box.width, t.box.height};
        if (first_seen < 0) first_seen = static_cast<int>(n);
        if (crossing < 0 && t.box.x <= 0.5f && t.box.x + t.box.width >= 0.5f) crossing = static_cast<int>(n);
      }
      EXPECT_EQ(IVSSEARCH_InputData(builder.h, &in, sizeof in), kIvsOk);
      if (const uint8_t* blk = SmdTrackBlockOf(smd.handle, &smd.res))
        vigh.insert(vigh.end(), blk, blk + wire::RdLe16(blk + 4));
    }
    uint8_t* buf;
    uint32_t len;
    IVSSEARCH_GetInfo(builder.h, &buf, &len);
    index.resize(len);
    std::memcpy(vigh.data(), "VIGH", 4);
    wire::WrLe32(&vigh[4], 1);
    wire::WrLe32(&vigh[8], static_cast<uint32_t>(vigh.size()));
    wire::WrLe32(&vigh[12], 1401969600 + 20);
  }
};

std::vector<std::pair<uint32_t, uint32_t>> g_hits;  // as the callback gets them
void Collect(const uint32_t* hit, uint32_t, uint32_t) { g_hits.push_back({hit[1], hit[0]}); }

IvsSearchRuleList LineAtHalf() {
  IvsSearchRuleList l{};
  l.rule_num = 1;
  l.rule[0] = IvsMakeLine(1, {0.5f, 0.1f}, {0.5f, 0.95f}, 0);
  return l;
}

// A matcher with the rules and the hit collector; returns its result for the data.
uint32_t Search(const IvsSearchRuleList& rules, const std::vector<uint8_t>& data,
                uint32_t window) {
  SearchFixture m(2);
  g_hits.clear();
  IVSSEARCH_SetTimeCallback(m.h, 1, Collect, 0);
  EXPECT_EQ(IVSSEARCH_SetConfig(m.h, IVS_KEY_RULES, &rules, sizeof rules), kIvsOk);
  IvsSearchInput in{data.data(), 0, 0, window};
  return IVSSEARCH_InputData(m.h, &in, static_cast<uint32_t>(data.size()));
}

TEST(SearchOverSmd, WalkLrCrossingHitTimes) {
  WalkRun run;
  ASSERT_GT(run.crossing, 0);
  const IvsSearchRuleList rules = LineAtHalf();
  // Index stream: each 60-point segment is checked alone (nothing kept for joining); the
  // hit names the first time of the segment holding the crossing.
  ASSERT_EQ(Search(rules, run.index, 0xFFFFFFFF), kIvsOk);
  const uint32_t seg = static_cast<uint32_t>(run.first_seen) +
                       60 * static_cast<uint32_t>((run.crossing - run.first_seen) / 60);
  const uint32_t t = seg * 40;
  // The walker's box spans the line for a dozen frames: a second segment may hold some
  // of them and hit as well.
  ASSERT_GE(g_hits.size(), 1u);
  EXPECT_LE(g_hits.size(), 2u);
  EXPECT_EQ(g_hits[0].first, (t - 1) / 1000);
  EXPECT_EQ(g_hits[0].second, t - (t - 1) / 1000 * 1000);

  // Track blocks: the hit is one frame period after the first box on the line, given
  // relative to the block's send time (20 s after the start of the run).
  ASSERT_EQ(Search(rules, run.vigh, 0), kIvsOk);
  const int32_t ms = (run.crossing + 1) * 40;
  ASSERT_EQ(g_hits.size(), 1u);
  EXPECT_EQ(static_cast<int32_t>(g_hits[0].first) * 1000 + static_cast<int32_t>(g_hits[0].second),
            ms - 20000);
}

}  // namespace
