/*
 * Feeds hand-made blobs to the tracker and checks the targets, chains and learning map it leaves
 * behind. The tests write straight into the handle: ClearFrame empties mask and blob list, AddBlob
 * fills both, Place puts a ready target into a slot, and then SmdTrackFrame or SmdNewTargets runs.
 * Each frame starts with ClearFrame, so that the last frame's blobs and mask pixels do not carry
 * over. With no segmentation in between, limits can be checked to the exact frame.
 */
#include "algo/smd/smd_track.h"

#include <gtest/gtest.h>

#include <vector>

#include "algo/smd/smd_test_util.h"

namespace {

// Must equal the fixture's default size, since AddBlob computes mask rows with kW while the
// tracker uses h->width.
constexpr int kW = 160, kH = 120;

struct Tracking : SmdFixture {
  void ClearFrame() {
    std::memset(handle->fg, 0, kW * kH);
    handle->blobs->count = 0;
  }
  // A blob with its pixels set in the foreground mask.
  void AddBlob(int cx, int cy, int hw, int hh) {
    SmdBlob& b = handle->blobs->blob[handle->blobs->count++];
    b = {static_cast<int16_t>(cx), static_cast<int16_t>(cy), static_cast<int16_t>(hw),
         static_cast<int16_t>(hh), 1, 0, 0};
    for (int y = cy - hh; y <= cy + hh; ++y)
      for (int x = cx - hw; x <= cx + hw; ++x) handle->fg[y * kW + x] = 1;
    // The box is filled completely: half sizes 5 and 8 give 11 x 17 = 187 pixels.
    b.pixels = static_cast<uint32_t>((2 * hw + 1) * (2 * hh + 1));
  }
  SmdTrack& Place(int slot, uint32_t id, int cx, int cy, int hw, int hh) {
    SmdTrack& t = handle->targets[slot];
    t = {};
    t.active = 1;
    t.seen = 1;
    t.id = id;
    // State 3 keeps StraightPath away from the target, as it acts on states 1 and 2 only.
    t.state = 3;
    t.cls = 1;
    t.cx = t.last_x = static_cast<int16_t>(cx);
    t.cy = t.last_y = static_cast<int16_t>(cy);
    t.hw = static_cast<uint16_t>(hw);
    t.hh = static_cast<uint16_t>(hh);
    // The smoothed size has to be set too, because Prepare overwrites hw and hh from it.
    t.shw = static_cast<float>(hw);
    t.shh = static_cast<float>(hh);
    t.hist.count = 15;
    for (auto& pt : t.hist.pt) {
      pt[0] = t.cx;
      pt[1] = t.cy;
    }
    return t;
  }
};

TEST(SmdTracking, OccludedTargetDeletedInFrame51) {
  Tracking f;
  f.Place(0, 1, 50, 50, 10, 10);
  f.Place(1, 2, 58, 50, 4, 4);
  for (int frame = 1; frame <= 51; ++frame) {
    f.ClearFrame();
    f.AddBlob(50, 50, 10, 10);
    // Target 1 shares 9 x 9 = 81 mask pixels with this blob but only 7 x 9 = 63 with the large
    // one, so it keeps its own box. The centres are 8 apart, less than 10, and the smaller target
    // is flagged in every frame until its count reaches 51.
    f.AddBlob(58, 50, 4, 4);
    SmdTrackFrame(f.handle);
    ASSERT_TRUE(f.handle->targets[0].active) << frame;
    EXPECT_EQ(f.handle->targets[1].flags & SMD_F_OCCLUDED, SMD_F_OCCLUDED);
    EXPECT_EQ(f.handle->targets[1].active != 0, frame < 51) << frame;
  }
}

TEST(SmdTracking, LostTargetDeletedInFrame26AndShortLossKeepsId) {
  Tracking f;
  f.Place(0, 7, 80, 60, 6, 6);
  for (int frame = 1; frame <= 3; ++frame) {
    f.ClearFrame();
    SmdTrackFrame(f.handle);
  }
  f.ClearFrame();
  f.AddBlob(80, 60, 6, 6);
  SmdTrackFrame(f.handle);
  ASSERT_TRUE(f.handle->targets[0].active);
  EXPECT_EQ(f.handle->targets[0].id, 7u);
  // A frame without flags resets the count, so the three lost frames do not shorten the 26 that
  // follow.
  EXPECT_EQ(f.handle->targets[0].lost_count, 0);
  for (int frame = 1; frame <= 26; ++frame) {
    f.ClearFrame();
    SmdTrackFrame(f.handle);
    EXPECT_EQ(f.handle->targets[0].active != 0, frame < 26) << frame;
  }
}

TEST(SmdTracking, SteadyChainBecomesTarget) {
  Tracking f;
  uint32_t created_in = 0;
  for (int frame = 1; frame <= 20 && !created_in; ++frame) {
    f.ClearFrame();
    f.AddBlob(20 + 2 * frame, 60, 5, 8);
    SmdTrackFrame(f.handle);
    if (f.handle->targets[0].active) created_in = static_cast<uint32_t>(frame);
  }
  // The blobs run from x = 22 in frame 1 to x = 50 in frame 15, which are the create_x and newest
  // history point checked below.
  EXPECT_EQ(created_in, 15u);
  const SmdTrack& t = f.handle->targets[0];
  EXPECT_EQ(t.id, 1u);
  EXPECT_EQ(t.state, 1u);  // straight-path confirmation is on
  EXPECT_EQ(t.cls, 1u);
  EXPECT_EQ(t.hist.count, 15);
  EXPECT_EQ(t.hist.c1, 14);
  EXPECT_EQ(t.hist.pt[0][0], 50);
  EXPECT_EQ(t.create_x, 22);
  EXPECT_EQ(t.value16, 25);
  EXPECT_EQ(t.model[0].mode, 1u);
  EXPECT_FLOAT_EQ(t.model[0].pred[0], 50.0f);
}

TEST(SmdTracking, ChainBrokenByAMissingFrameOrSize) {
  for (int variant = 0; variant < 2; ++variant) {
    Tracking f;
    for (int frame = 1; frame <= 15; ++frame) {
      f.ClearFrame();
      if (variant == 0 && frame == 8) {
        // No blob: every chain is removed.
      } else if (variant == 1 && frame == 8) {
        f.AddBlob(20 + 2 * frame, 60, 12, 14);  // more than twice the pixels
      } else {
        f.AddBlob(20 + 2 * frame, 60, 5, 8);
      }
      SmdTrackFrame(f.handle);
    }
    // The break in frame 8 leaves at most eight blobs for a new chain by frame 15, where an
    // unbroken one would have become a target. In variant 1 the blob jumps from 187 to 25 x 29 =
    // 725 pixels.
    EXPECT_FALSE(f.handle->targets[0].active) << variant;
  }
}

TEST(SmdTracking, NoNewTargetWhenAllSlotsActive) {
  Tracking f;
  for (int i = 0; i < kSmdMaxTargets; ++i) f.Place(i, 100 + i, 5, 5, 1, 1).moving = 1;
  // Twenty frames are enough for a chain to mature, which takes 15, yet fewer than the 26 after
  // which the placed targets, having no blob, would be dropped and free their slots.
  for (int frame = 1; frame <= 20; ++frame) {
    f.ClearFrame();
    for (int i = 0; i < kSmdMaxTargets; ++i) f.AddBlob(3 + (i % 10) * 4, 3 + (i / 10) * 4, 1, 1);
    f.handle->blobs->count = 0;  // only the moving blob below is present
    for (int i = 0; i < kSmdMaxTargets; ++i) f.handle->blobs->count = 0;
    f.AddBlob(60 + 2 * frame, 80, 5, 8);
    SmdTrackFrame(f.handle);
  }
  EXPECT_EQ(f.handle->tracker->id_counter, 0u);
}

TEST(SmdTracking, TrajectoryPointFollowsId12) {
  for (auto [level, dy] : {std::pair{0, 0}, {1, 8}, {2, -8}}) {
    Tracking f;
    ASSERT_EQ(f.SetParam(12, level), kSmdOk);
    f.Place(0, 1, 80, 60, 5, 8);
    f.ClearFrame();
    f.AddBlob(81, 60, 5, 8);
    SmdTrackFrame(f.handle);
    EXPECT_EQ(f.handle->targets[0].hist.pt[0][0], 81);
    // The offset is the half height 8: bottom edge for level 1, top edge for level 2. The x of 81
    // shows that the point comes from this frame's blob.
    EXPECT_EQ(f.handle->targets[0].hist.pt[0][1], 60 + dy) << level;
  }
}

TEST(SmdTracking, MovingConfirmationScore) {
  // Divisor 0 (id 6 = 1): every update adds 16, confirmed in the third.
  for (auto [level, frames] : {std::pair{1, 3}, {3, -1}}) {
    Tracking f;
    ASSERT_EQ(f.SetParam(6, level), kSmdOk);
    f.Place(0, 1, 80, 60, 5, 8);
    int confirmed = -1;
    for (int frame = 1; frame <= 5 && confirmed < 0; ++frame) {
      f.ClearFrame();
      f.AddBlob(80, 60, 5, 8);  // standing still
      SmdTrackFrame(f.handle);
      if (f.handle->targets[0].moving) confirmed = frame;
    }
    // The scores run 16, 32, 48, and only 48 exceeds 32. At level 3 the still target adds nothing,
    // so confirmed stays -1.
    EXPECT_EQ(confirmed, frames) << level;
  }
}

TEST(SmdTracking, SharedBlobMergesSmallTargets) {
  Tracking f;
  f.Place(0, 1, 76, 60, 3, 3);
  f.Place(1, 2, 84, 60, 4, 4);
  f.ClearFrame();
  // Each target keeps a blob of its own; a larger blob around both is shared.
  f.AddBlob(76, 60, 3, 3);
  f.AddBlob(84, 60, 4, 4);
  // Added last on purpose: it covers as many mask pixels of each target as the target's own blob,
  // and a tie keeps the earlier blob. Both summed half sizes are 3 + 4 = 7, below 12 and 10, so
  // the targets merge and the larger, in slot 1, stays.
  f.AddBlob(80, 60, 12, 10);
  SmdTrackFrame(f.handle);
  EXPECT_FALSE(f.handle->targets[0].active);
  EXPECT_TRUE(f.handle->targets[1].active);
  EXPECT_EQ(f.handle->blobs->blob[2].free, 0u);
  EXPECT_EQ(f.handle->blobs->blob[0].free, 1u);
}

TEST(SmdTracking, TransposeTables) {
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c) {
      EXPECT_EQ(SMD_T_MATRIX[r * 6 + c], SMD_T_MATRIX_T[c * 6 + r]);
      EXPECT_EQ(SMD_UNIT_MATRIX[r * 6 + c], r == c ? 1.0f : 0.0f);
    }
  // The transposes are separate constants, so an edit to one table has to be repeated in the
  // other; here 2 x 6 against 6 x 2.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 6; ++c) EXPECT_EQ(SMD_M_MATRIX[r * 6 + c], SMD_M_MAT_T[c * 2 + r]);
}

}  // namespace

namespace {

TEST(SmdTracking, BorderRule) {
  struct Case {
    bool rule_on;
    bool with_blob;
    bool fg_in_box;
    bool active_after;
  };
  // A target at the left edge: lost -> deleted; with a blob it takes the blob's box.
  const Case cases[] = {{false, false, false, true}, {true, false, false, false},
                        {true, true, true, true}};
  for (const Case& c : cases) {
    Tracking f;
    ASSERT_EQ(f.SetParam(0x20000, c.rule_on ? 1 : 0), kSmdOk);
    // The centre at x = 3 is closer to the left edge than the half width 5, and so is the blob at
    // x = 4, so the target counts as touching the border with or without a blob.
    f.Place(0, 1, 3, 60, 5, 8);
    f.ClearFrame();
    if (c.with_blob) f.AddBlob(4, 60, 5, 8);
    SmdTrackFrame(f.handle);
    const SmdTrack& t = f.handle->targets[0];
    EXPECT_EQ(t.active != 0, c.active_after) << c.rule_on << c.with_blob;
    if (c.rule_on && c.active_after) {
      EXPECT_EQ(t.flags & SMD_F_BORDER, SMD_F_BORDER);
      EXPECT_EQ(t.border_count, 1);
    }
  }
}

TEST(SmdTracking, StraightPathConfirmsSteadyWalker) {
  // A class-1 target in state 1 walking 2 pixels a frame becomes state 3 once it has 7
  // or more earlier points on a straight, uniform path longer than its limit.
  Tracking f;
  SmdTrack& t = f.Place(0, 1, 20, 60, 3, 6);
  t.state = 1;
  // Only the starting point counts as history. The distance passes 81 in frame 5 already (10
  // squared is 100), so it is the minimum of 7 earlier points that fixes the frame.
  t.hist.count = 1;
  t.create_x = 20;
  t.create_y = 60;
  int confirmed = -1;
  for (int frame = 1; frame <= 30 && confirmed < 0; ++frame) {
    f.ClearFrame();
    f.AddBlob(20 + 2 * frame, 60, 3, 6);
    SmdTrackFrame(f.handle);
    if (f.handle->targets[0].state == 3) confirmed = frame;
  }
  // N = 7 points back: D = 14^2 = 196 > min(9 x 9, 225) = 81, error 0 < 196 >> 3.
  EXPECT_EQ(confirmed, 7);
}

}  // namespace

namespace {

TEST(SmdTracking, ChainCopiedOnSecondExtension) {
  Tracking f;
  f.ClearFrame();
  f.AddBlob(40, 60, 4, 6);
  // Called directly, so only the chain step runs and no target takes part.
  SmdNewTargets(f.handle);
  ASSERT_EQ(f.handle->tracker->chain_count, 1u);
  f.ClearFrame();
  f.AddBlob(42, 60, 4, 6);   // extends the chain
  f.AddBlob(44, 62, 4, 6);   // overlaps the same newest blob: a copy takes it
  f.AddBlob(120, 30, 4, 6);  // overlaps nothing: a chain of its own
  SmdNewTargets(f.handle);
  const SmdTracker* tr = f.handle->tracker;
  ASSERT_EQ(tr->chain_count, 3u);
  EXPECT_EQ(tr->chain[0].len, 1);
  EXPECT_EQ(tr->chain[1].len, 1);
  // The copy shares the chain's first blob and differs in the newest one.
  EXPECT_EQ(tr->chain[1].ref[0], tr->chain[0].ref[0]);
  EXPECT_NE(tr->chain[1].cur, tr->chain[0].cur);
  EXPECT_EQ(tr->chain[2].len, 0);
  // A frame without those blobs removes every chain.
  f.ClearFrame();
  SmdNewTargets(f.handle);
  EXPECT_EQ(tr->chain_count, 0u);
}

}  // namespace

namespace {

TEST(SmdTracking, StateTwoConfirmsAndLowersTheMapOverTheSeedBox) {
  Tracking f;
  SmdTrack& t = f.Place(0, 1, 80, 60, 3, 6);
  t.state = 2;
  // One short of the 30 points state 2 needs; this frame's push supplies the last. The target is
  // then at 82, 58 pixels from its creation point, and 58 squared is far above 4 x 9 = 36.
  t.hist.count = 29;
  for (int k = 0; k < 29; ++k) {
    t.hist.pt[k][0] = static_cast<int16_t>(80 - 2 * k);
    t.hist.pt[k][1] = 60;
  }
  t.create_x = 80 - 2 * 28;
  t.create_y = 60;
  t.hist.seed_left = 10;
  t.hist.seed_right = 20;
  t.hist.seed_top = 50;
  t.hist.seed_bottom = 70;
  f.ClearFrame();
  f.AddBlob(82, 60, 3, 6);
  SmdTrackFrame(f.handle);
  EXPECT_EQ(f.handle->targets[0].state, 3u);
  const uint8_t* map = f.handle->tracker->map;
  // The seed box is lowered by one from 128, its corner included. Row 71, just below it, and the
  // target's own place at x = 82 stay unchanged.
  EXPECT_EQ(map[55 * kW + 15], 127);
  EXPECT_EQ(map[50 * kW + 10], 127);
  EXPECT_EQ(map[71 * kW + 15], 128);
  EXPECT_EQ(map[60 * kW + 82], 128);
}

}  // namespace
