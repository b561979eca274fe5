/*
 * Runs hand-built records through both pack paths and checks which record kinds come out, how the
 * RTP packets are framed and how a refusal is reported. The input builder turns two counts and an
 * alert flag into the three record buffers, and a scanner finds the record headers again in the
 * packed bytes. The fixture creates the packers before each test and releases them afterwards.
 */
#include "analysis/meta/meta_stream_pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "analysis/meta/meta_records.h"
#include "analysis/meta/meta_test_util.h"
#include "core/wire/le.h"

namespace {

using meta_test::Bytes;
using meta_test::PutF32;

struct Inputs {
  Inputs(uint8_t targets, uint32_t rule_num, uint8_t alert) : t(kMetaTargetListSize + 28, 0),
      r(4 + 16 * 184, 0), a(kMetaAlertSize, 0) {
    t[0] = targets;
    for (int i = 0; i < 30; ++i) {
      uint8_t* p = t.data() + 8 + 28 * i;
      wire::WrLe32(p, 100 + i);
      p[4] = 3;
      PutF32(p + 12, 0.01f * i);
      PutF32(p + 16, 0.02f * i);
      PutF32(p + 20, 0.1f);
      PutF32(p + 24, 0.2f);
    }
    wire::WrLe32(r.data(), rule_num);
    // All 16 rules are filled in whatever rule_num says, so a count of 12 is refused for the count
    // alone and not for missing data.
    for (int i = 0; i < 16; ++i) {
      uint8_t* p = r.data() + 4 + 184 * i;
      p[0] = static_cast<uint8_t>(i + 1);
      p[1] = 1;
      p[2] = 1;
      wire::WrLe32(p + 4, 8);
      wire::WrLe32(p + 100, 4);
    }
    a[0] = alert;
    a[8] = 1;
    wire::WrLe32(a.data() + 16, 8);
  }
  // The pointers lead into this object's vectors, so it must outlive the pack call.
  MetaStreamRecords In() const { return {t.data(), r.data(), a.data()}; }
  Bytes t, r, a;
};

// The record kinds in the order found: each record is its 12-byte header (00 05 ..)
// followed by FF FF 02 03; `variant_byte` is header byte 6.
std::vector<uint8_t> Kinds(const Bytes& out, uint8_t variant_byte) {
  std::vector<uint8_t> kinds;
  // The scan moves byte by byte because the packers put their own headers between records. The
  // bound keeps out[j + 15] inside, and output under 16 bytes finds nothing.
  for (size_t j = 0; j + 16 <= out.size(); ++j) {
    if (out[j] == 0 && out[j + 1] == 5 && out[j + 6] == variant_byte && out[j + 12] == 0xFF &&
        out[j + 13] == 0xFF && out[j + 14] == 2 && out[j + 15] == 3)
      kinds.push_back(out[j + 5]);
  }
  return kinds;
}

class MetaStreamPackTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(MetaStreamPackCreate(&p_), kMetaCreateOk); }
  void TearDown() override { MetaStreamPackRelease(&p_); }
  MetaStreamPack p_;
  MetaStreamFrame f_{90000, 0x01020304, {}};
};

TEST_F(MetaStreamPackTest, RecordsDueForAFrame) {
  struct Case {
    const char* name;
    uint8_t targets;
    uint32_t rule_num;
    uint8_t alert;
    std::vector<uint8_t> kinds;
  } cases[] = {
      {"targets, rules, alert", 30, 8, 1, {1, 3, 2}},
      {"31 targets are left out", 31, 8, 1, {3, 2}},
      {"rule_num 0 still gives a rule record", 0, 0, 0, {3}},
      {"more than eight rules: no rule record", 0, 12, 0, {}},
      {"one target, no alert", 1, 12, 0, {1}},
  };
  for (const Case& c : cases) {
    Inputs in(c.targets, c.rule_num, c.alert);
    Bytes rtp(608256), ps(70000);
    // Starting at 99 shows that a frame with no due record really sets the length to 0.
    uint32_t rtp_len = 99, ps_len = 99;
    MetaPackFailure fail;
    ASSERT_EQ(MetaStreamPackRtp(&p_, in.In(), f_, rtp.data(), rtp.size(), &rtp_len, &fail), 0) << c.name;
    ASSERT_EQ(MetaStreamPackPs(&p_, in.In(), f_, ps.data(), ps.size(), &ps_len, &fail), 0) << c.name;
    rtp.resize(rtp_len);
    ps.resize(ps_len);
    EXPECT_EQ(rtp_len % 4, 0u) << c.name;
    EXPECT_EQ(Kinds(rtp, 0x00), c.kinds) << c.name;
    EXPECT_EQ(Kinds(ps, 0x11), c.kinds) << c.name;
    if (c.kinds.empty()) {
      EXPECT_EQ(rtp_len, 0u) << c.name;
      EXPECT_EQ(ps_len, 0u) << c.name;
    }
  }
}

TEST_F(MetaStreamPackTest, RtpPacketsCarryTheStreamPrefix) {
  Inputs in(30, 8, 1);
  Bytes out(608256);
  uint32_t len = 0;
  MetaPackFailure fail;
  ASSERT_EQ(MetaStreamPackRtp(&p_, in.In(), f_, out.data(), out.size(), &len, &fail), 0);
  size_t pos = 0;
  int packets = 0;
  while (pos + 16 <= len) {
    ASSERT_EQ(out[pos], 0x03);
    ASSERT_EQ(out[pos + 1], 0x00);
    // The length includes the 4 prefix bytes. The walk rounds it up to a multiple of 4, so 45
    // would advance by 48.
    const uint32_t total = wire::RdLe16(out.data() + pos + 2);
    ASSERT_GE(total, 16u);
    EXPECT_EQ(out[pos + 4] >> 6, 2) << "RTP version";
    // The mask drops the RTP marker bit and leaves the payload type.
    EXPECT_EQ(out[pos + 5] & 0x7F, kRtpPrivPt);
    pos += (total + 3) / 4 * 4;
    ++packets;
  }
  // Header and record take at most 3964 bytes, well under the 7988-byte packet limit, so each of
  // the three records fits one packet.
  EXPECT_EQ(packets, 3);
  EXPECT_EQ(pos, len);
}

TEST_F(MetaStreamPackTest, RefusalsNameTheRecord) {
  Inputs in(30, 8, 1);
  Bytes out(608256);
  uint32_t len = 99;
  MetaPackFailure fail;
  // Room for the first record only: the rule record's packer refuses.
  ASSERT_EQ(MetaStreamPackPs(&p_, in.In(), f_, out.data(), out.size(), &len, &fail), 0);
  // Twelve rules and no alert leave just the target record, so `first` measures its packed size.
  Inputs targets_only(30, 12, 0);
  uint32_t first = 0;
  ASSERT_EQ(MetaStreamPackPs(&p_, targets_only.In(), f_, out.data(), out.size(), &first, &fail), 0);
  // Eight bytes beyond the target record cannot hold even the 12-byte header of the rule record,
  // so the packer refuses that one after its encoder succeeded.
  EXPECT_NE(MetaStreamPackPs(&p_, in.In(), f_, out.data(), first + 8, &len, &fail), 0);
  EXPECT_EQ(fail.kind, kVcaMetaRules);
  EXPECT_FALSE(fail.encoder);
  EXPECT_EQ(len, 0u);

  // Never created, so its handles are null and packing stops before any record is encoded.
  MetaStreamPack none;
  EXPECT_NE(MetaStreamPackRtp(&none, in.In(), f_, out.data(), out.size(), &len, &fail), 0);
}

}  // namespace
