/*
 * Drives the marking, reading and skipping functions with hand-made slices and checks results, log
 * lines, attribute limits and decode decisions. Slice builds a tiny frame and Ctrl wraps a
 * control's life, so a decision reads as a header byte in and 0 or 1 out. The order of the checks
 * matters where layering is detected or load is weighed, since the window and the counters carry
 * over from frame to frame.
 */
#include "vdec/demux/skip_ref.h"

#include <gtest/gtest.h>

#include <vector>

#include "vdec/demux/demux_test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;
using demuxtest::LogLines;

// Seven bytes: a 4-byte start code, the header at index 4 and two payload bytes. The tests pass
// this 7 as the length.
Bytes Slice(uint8_t header) { return {0, 0, 0, 1, header, 0x88, 0x84}; }

TEST(SkipRef, MarkingAndReading) {
  // 0x65 is nal_ref_idc 3 with type 5; unmarking it must leave the type alone.
  Bytes idr = Slice(0x65);
  ASSERT_EQ(SetRefSliceType(idr.data(), 7, SKIP_REF_SLICE_NONE), 0);
  EXPECT_EQ(idr[4], 0x05);
  Bytes p = Slice(0x41);
  ASSERT_EQ(SetRefSliceType(p.data(), 7, SKIP_REF_SLICE_FOR_4X), 0);
  EXPECT_EQ(p[4], 0x61);
  // A refused layer must leave the header as the call before wrote it.
  EXPECT_EQ(SetRefSliceType(p.data(), 7, 5), SKIP_REF_ERR_TYPE);
  EXPECT_EQ(p[4], 0x61);
  Bytes three = {0, 0, 1, 0x41, 0x88, 0x84, 0};  // 3-byte start codes are not recognised
  EXPECT_EQ(SetRefSliceType(three.data(), 7, 1), SKIP_REF_ERR_NO_SLICE);
  // The SPS header 0x67 has type 7 and is passed over; the slice header stands at index 10 and
  // goes from nal_ref_idc 1 to 2.
  Bytes sps = {0, 0, 0, 1, 0x67, 1, 0, 0, 0, 1, 0x21, 5};  // the slice behind an SPS
  ASSERT_EQ(SetRefSliceType(sps.data(), 12, SKIP_REF_SLICE_FOR_2X), 0);
  EXPECT_EQ(sps[10], 0x41);
  EXPECT_EQ(SetRefSliceType(nullptr, 7, 1), SKIP_REF_ERR_NULL);
  // Five bytes would hold a start code and a header, but the search asks for at least six.
  EXPECT_EQ(SetRefSliceType(idr.data(), 5, 1), SKIP_REF_ERR_NO_SLICE);

  uint32_t layer = 0;
  const uint32_t want[4] = {SKIP_REF_SLICE_NONE, SKIP_REF_SLICE_FOR_1X, SKIP_REF_SLICE_FOR_2X,
                            SKIP_REF_SLICE_FOR_4X};
  for (uint32_t idc = 0; idc < 4; ++idc) {
    ASSERT_EQ(GetRefSliceType(static_cast<uint8_t>(idc << 5 | 1), &layer), 0);
    EXPECT_EQ(layer, want[idc]);
  }
  // The forbidden bit gives an error and still writes a layer, so both are checked.
  EXPECT_EQ(GetRefSliceType(0x81, &layer), SKIP_REF_ERR_LAYER);
  EXPECT_EQ(layer, SKIP_REF_SLICE_FOR_4X);
}

TEST(SkipRef, RefusalsGoToTheSink) {
  LogLines log;
  Bytes p = Slice(0x41);
  EXPECT_EQ(SetRefSliceType(p.data(), 7, 5, log.Sink()), SKIP_REF_ERR_TYPE);
  uint32_t layer = 0;
  EXPECT_EQ(GetRefSliceType(0xC1, &layer, log.Sink()), SKIP_REF_ERR_LAYER);
  // 0xC1 >> 5 is 6: the logged flag includes the forbidden bit, unlike the layer lookup, which
  // masks it off.
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "[SKIP_REF_COM]func SetRefSliceType enRefSliceType=5 not support\n",
                           "[SKIP REF COM]func GetRefSliceType data=0xc1 skipRefsliceFlg=0x6 not support, set "
                           "SKIP_REF_SLICE_FOR_4X\n"}));
  // A control made with a sink keeps it: its check of a forbidden-bit slice and its
  // destruction with a part missing say so there.
  log.lines.clear();
  SkipRefVdecCtrl* c = nullptr;
  ASSERT_EQ(SkipRefVdecCreate(&c, log.Sink()), 0);
  Bytes bad = Slice(0xA1);
  uint32_t decode = 9;
  EXPECT_EQ(SkipRefVdecCtrlCheck(c, bad.data(), 7, 0, &decode), SKIP_REF_ERR_LAYER);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(log.Has("data=0xa1 skipRefsliceFlg=0x5"));
  // The pointer is nulled after the delete, so that SkipRefVdecDestroy reports the missing part
  // instead of freeing it twice.
  delete c->window;
  c->window = nullptr;
  EXPECT_EQ(SkipRefVdecDestroy(c), 0);
  ASSERT_EQ(log.lines.size(), 2u);
  // Only the text up to the line number is compared, so the test survives edits that move the log
  // call. The code 0x80000000 is SKIP_REF_ERR_NULL.
  EXPECT_EQ(log.lines[1].rfind("[SKIP_REF_COM]func SkipRefVdecDestroy line = ", 0), 0u) << log.lines[1];
  EXPECT_TRUE(log.Has("StreamRefTypeCheckDestroy error with 0x80000000"));
  // Without a sink nothing is said.
  EXPECT_EQ(SetRefSliceType(p.data(), 7, 0), SKIP_REF_ERR_TYPE);
}

// Owns one control for a scope. It uses EXPECT because gtest's ASSERT macros return void and fit
// neither a constructor nor a method with a result.
struct Ctrl {
  SkipRefVdecCtrl* c = nullptr;
  Ctrl(uint32_t layered, uint32_t type, uint32_t a = 0, uint32_t b = 0) {
    EXPECT_EQ(SkipRefVdecCreate(&c), 0);
    SkipRefVdecAttr attr{layered, type, a, b};
    EXPECT_EQ(SkipRefVdecSetAttr(c, &attr), 0);
  }
  ~Ctrl() { SkipRefVdecDestroy(c); }
  uint32_t Check(uint8_t header, bool key = false) {
    Bytes s = Slice(header);
    // 9 is neither answer, so an output left unwritten shows up in the comparison.
    uint32_t decode = 9;
    EXPECT_EQ(SkipRefVdecCtrlCheck(c, s.data(), 7, key, &decode), 0);
    return decode;
  }
};

TEST(SkipRef, SetAttrLimits) {
  SkipRefVdecCtrl* c = nullptr;
  ASSERT_EQ(SkipRefVdecCreate(&c), 0);
  // 401 is just above four times the ability, 400 just on the limit, and 99 below the ability.
  SkipRefVdecAttr a{0, 3, 100, 401};
  EXPECT_EQ(SkipRefVdecSetAttr(c, &a), SKIP_REF_ERR_ABILITY);
  a.burden = 400;
  EXPECT_EQ(SkipRefVdecSetAttr(c, &a), 0);
  a.burden = 99;
  EXPECT_EQ(SkipRefVdecSetAttr(c, &a), SKIP_REF_ERR_ABILITY);
  a = {0, 4, 0, 0};
  EXPECT_EQ(SkipRefVdecSetAttr(c, &a), SKIP_REF_ERR_TYPE);
  a = {0, 3, 0x10000, 0x100FF};  // both divided by 256: 256 and 256
  EXPECT_EQ(SkipRefVdecSetAttr(c, &a), 0);
  EXPECT_EQ(c->fps->ability, 256u);
  EXPECT_EQ(c->fps->burden, 256u);
  SkipRefVdecAttr got{};
  EXPECT_EQ(SkipRefVdecGetAttr(c, &got), 0);
  // The caller's own burden comes back, not the scaled 256.
  EXPECT_EQ(got.burden, 0x100FFu);
  EXPECT_EQ(SkipRefVdecCtrlReset(c), 0);
  EXPECT_EQ(SkipRefVdecDestroy(c), 0);
  EXPECT_EQ(SkipRefVdecDestroy(nullptr), SKIP_REF_ERR_NULL);
}

TEST(SkipRef, SkipTypesOnLayeredAndFlatStreams) {
  // Layer of each header: 0x21 layer 1, 0x41 layer 2, 0x61 layer 3, 0x01 layer 4.
  struct Case {
    uint32_t layered, type;
    uint32_t want[4];  // decode of layers 1, 2, 3, 4
  } cases[] = {
      {SKIP_REF_LAYERED, 0, {1, 1, 1, 1}},
      {SKIP_REF_LAYERED, 1, {0, 1, 1, 0}},
      {SKIP_REF_LAYERED, 2, {0, 0, 1, 0}},
      {SKIP_REF_NOT_LAYERED, 1, {0, 0, 0, 0}},
      {SKIP_REF_NOT_LAYERED, 0, {1, 1, 1, 1}},
  };
  const uint8_t headers[4] = {0x21, 0x41, 0x61, 0x01};
  for (const Case& c : cases) {
    Ctrl ctrl(c.layered, c.type);
    // One control serves all four headers: with fixed layering and types 0 to 2 no answer depends
    // on earlier frames.
    for (int l = 0; l < 4; ++l) {
      EXPECT_EQ(ctrl.Check(headers[l]), c.want[l]) << c.type << " " << l;
    }
    EXPECT_EQ(ctrl.Check(0x65, true), 1u);  // key frames always
  }
}

TEST(SkipRef, StreamDecidesWhetherItIsLayered) {
  Ctrl flat(SKIP_REF_FROM_STREAM, 2);
  EXPECT_EQ(flat.Check(0x21), 1u);  // the first two non-key frames decode whatever the type
  EXPECT_EQ(flat.Check(0x21), 1u);
  EXPECT_EQ(flat.Check(0x61), 1u);  // layered (window 1, 1, 3): layer 3 decodes
  // The window is now 1, 1, 3, 1, still layered, and type 2 drops layer 1.
  EXPECT_EQ(flat.Check(0x21), 0u);
  Ctrl allBase(SKIP_REF_FROM_STREAM, 2);
  // Four frames are needed to overwrite the last zero slot; only then do all four values equal 3.
  for (int i = 0; i < 4; ++i) allBase.Check(0x61);
  EXPECT_EQ(allBase.Check(0x61), 0u);  // every frame nal_ref_idc 3: not layered, none decode
}

TEST(SkipRef, ByLoad) {
  // Burden 300 exceeds twice the ability, so layer 3 is kept, layers 1 and 4 are dropped and layer
  // 2 is metered.
  Ctrl c(SKIP_REF_LAYERED, 3, 100, 300);
  uint32_t decoded = 0, seen = 0, layer2 = 0, layer2Decoded = 0;
  for (int i = 0; i < 600; ++i) {
    static constexpr uint8_t kPattern[6] = {0x61, 0x41, 0x41, 0x41, 0x01, 0x21};
    const uint8_t h = kPattern[i % 6];
    uint32_t d = c.Check(h);
    if (h == 0x61 || h == 0x21 || h == 0x01) {
      EXPECT_EQ(d, h == 0x61 ? 1u : 0u);
    }
    if (h == 0x41) {
      ++layer2;
      layer2Decoded += d;
    }
    decoded += d;
    ++seen;
  }
  // The first group of six decodes only its base frame. Each later group decodes the base frame
  // and the second layer 2 frame: the ninth frame allows 9 * 100 / 300 = 3 with 2 decoded. That
  // makes 199 of 600, or 0.332, with 99 of the 300 layer 2 frames among them.
  EXPECT_NEAR(static_cast<double>(decoded) / seen, 1.0 / 3, 0.01);
  EXPECT_GT(layer2Decoded, 0u);
  EXPECT_LT(layer2Decoded, layer2);

  Ctrl mid(SKIP_REF_LAYERED, 3, 100, 150);  // A < B <= 2A
  EXPECT_EQ(mid.Check(0x41), 1u);
  EXPECT_EQ(mid.Check(0x21), 0u);
  // A flat stream under load decodes nothing but key frames, not even layer 3, until ability
  // equals burden.
  Ctrl flat(SKIP_REF_NOT_LAYERED, 3, 100, 150);
  EXPECT_EQ(flat.Check(0x61), 0u);
  Ctrl even(SKIP_REF_NOT_LAYERED, 3, 100, 100);
  EXPECT_EQ(even.Check(0x61), 1u);
}

}  // namespace
