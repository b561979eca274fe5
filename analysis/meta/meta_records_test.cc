/*
 * Checks the four record packers against hand-laid byte strings, and the shared value forms
 * against single numbers. Builders fill zeroed input images at the offsets the packers read, and
 * Out supplies the output descriptor with guard bytes behind its capacity. The later cases vary
 * one thing at a time: an event type, the enabled rules, the item count or the capacity.
 */
#include "analysis/meta/meta_records.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "analysis/meta/meta_test_util.h"
#include "core/wire/le.h"

namespace {

using meta_test::Bytes;
using meta_test::PutF32;

struct Target {
  uint32_t id;
  uint8_t type;
  uint8_t flag;
  float x, y, w, h;
};

// A nonzero count_override makes the count byte disagree with the targets supplied, which is how
// the case of 31 targets is built from 30. Zero means that the real number is used.
Bytes TargetList(const std::vector<Target>& ts, uint8_t count_override = 0) {
  Bytes b(kMetaTargetListSize + 28, 0);  // room for a 31st target
  b[0] = count_override ? count_override : static_cast<uint8_t>(ts.size());
  for (size_t i = 0; i < ts.size() && i < 31; ++i) {
    uint8_t* t = b.data() + 8 + 28 * i;
    wire::WrLe32(t, ts[i].id);
    t[4] = ts[i].type;
    t[5] = ts[i].flag;
    PutF32(t + 12, ts[i].x);
    PutF32(t + 16, ts[i].y);
    PutF32(t + 20, ts[i].w);
    PutF32(t + 24, ts[i].h);
  }
  return b;
}

struct Rule {
  uint8_t id;
  uint8_t enable;
  uint8_t type;
  uint32_t event;
  std::array<uint32_t, 4> param;  // raw words of the parameter block
  uint32_t vertex_num;
  std::vector<float> vertices;    // x, y pairs
};

// Fills in only the fields that the rule packer reads; the rest of the 184 bytes stay zero. The
// vertex floats are taken as given, so vertex_num may claim more than are present.
void PutRuleAt(uint8_t* r, const Rule& rule) {
  r[0] = rule.id;
  r[1] = rule.enable;
  r[2] = rule.type;
  wire::WrLe32(r + 4, rule.event);
  for (int i = 0; i < 4; ++i) wire::WrLe32(r + 36 + 4 * i, rule.param[i]);
  wire::WrLe32(r + 100, rule.vertex_num);
  for (size_t i = 0; i < rule.vertices.size(); ++i) PutF32(r + 104 + 4 * i, rule.vertices[i]);
}

// A 16-rule list (the motion detector's) so that rules past the eighth exist.
Bytes RuleList(uint32_t rule_num, const std::vector<Rule>& rules) {
  // There is storage for 16 rules, so `rules` must not hold more.
  Bytes b(4 + 16 * 184, 0);
  wire::WrLe32(b.data(), rule_num);
  for (size_t i = 0; i < rules.size(); ++i) PutRuleAt(b.data() + 4 + 184 * i, rules[i]);
  return b;
}

// The bit pattern of a float as an integer, for parameter words that the packer reads back as
// floats.
uint32_t F(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

// The 16 bytes behind `capacity` are guards, and all of the memory starts as 0xEE. desc points
// into mem, so an Out is used where it was built. The starting length 0xDEAD shows whether a pack
// call set it; Record() may be called only after one did, since that length would reach past mem.
struct Out {
  explicit Out(uint32_t capacity = 256, uint16_t w = 704, uint16_t h = 576)
      : mem(capacity + 16, 0xEE) {
    desc = {w, h, mem.data(), capacity, 0xDEAD};
  }
  Bytes Record() const { return Bytes(mem.begin(), mem.begin() + desc.length); }
  // With 0 this asks whether anything was written at all, with the capacity whether the guards
  // survived.
  bool Untouched(size_t from) const {
    for (size_t i = from; i < mem.size(); ++i) {
      if (mem[i] != 0xEE) return false;
    }
    return true;
  }
  Bytes mem;
  MetaOutBuf desc;
};

// In every head 704 becomes 82 C0 and 576 becomes 82 40. In "one" the box scales to 352, 144, 88
// and 36, whose codes take 17, 15, 13 and 11 bits. With the 27 bits before them that is 83 bits,
// or 11 bytes; the record has then reached 21 bytes and gets FF FF 03.
TEST(MetaTargetRecord, GoldenVectors) {
  struct Case {
    const char* name;
    std::vector<Target> targets;
    Bytes want;
  } cases[] = {
      {"none", {}, {0xFF, 0xFF, 0x02, 0x03, 0x00, 0x81, 0x82, 0xC0, 0x82, 0x40, 0xFF, 0x02}},
      {"one",
       {{1, 2, 1, 0.5f, 0.25f, 0.125f, 0.0625f}},
       {0xFF, 0xFF, 0x02, 0x03, 0x01, 0x81, 0x82, 0xC0, 0x82, 0x40, 0x80, 0x20,
        0x00, 0x20, 0x16, 0x10, 0x12, 0x20, 0x59, 0x04, 0xA0, 0xFF, 0xFF, 0x03}},
      {"full box, widest fields",
       {{0x7FFF, 15, 0, 0.0f, 0.0f, 1.0f, 1.0f}},
       {0xFF, 0xFF, 0x02, 0x03, 0x01, 0x81, 0x82, 0xC0, 0x82, 0x40, 0x00, 0xFF,
        0xFF, 0xF8, 0x02, 0xC1, 0x00, 0x48, 0x20, 0x01}},
      // IDs past 15 bits and types past 4 bits are cut to their fields; negative and
      // undefined coordinates count as 0.
      {"masked and clamped",
       {{0x8000 + 0x7FFF, 0x1F, 0x3, -0.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f}},
       {0xFF, 0xFF, 0x02, 0x03, 0x01, 0x81, 0x82, 0xC0, 0x82, 0x40, 0x80, 0xFF,
        0xFF, 0xF8, 0x02, 0xC1, 0x00, 0x48, 0x20, 0x01}},
  };
  // The masked case differs from the one before it only in the target's flag byte: 0xFFFF is cut
  // to the ID 0x7FFF, 0x1F to the type 15 and 3 to the flag 1.
  for (const Case& c : cases) {
    Out out;
    Bytes list = TargetList(c.targets);
    EXPECT_EQ(PackTargetMeta(list.data(), &out.desc), kMetaOk) << c.name;
    EXPECT_EQ(out.Record(), c.want) << c.name;
  }
}

TEST(MetaTargetRecord, ArgumentErrorsWriteNothing) {
  std::vector<Target> thirty(30, Target{1, 3, 1, 0.1f, 0.1f, 0.2f, 0.2f});
  Bytes ok30 = TargetList(thirty);
  Bytes list31 = TargetList(thirty, 31);
  struct Case {
    const char* name;
    const void* list;
    uint16_t w, h;
    bool null_buffer;
    uint32_t want;
  } cases[] = {
      {"31 targets", list31.data(), 704, 576, false, kMetaErrTargets},
      {"width 8192", ok30.data(), 8192, 576, false, kMetaErrSize},
      {"height 8192", ok30.data(), 704, 8192, false, kMetaErrSize},
      {"null list", nullptr, 704, 576, false, kMetaErrNull},
      {"null buffer", ok30.data(), 704, 576, true, kMetaErrNull},
  };
  for (const Case& c : cases) {
    Out out(1024, c.w, c.h);
    if (c.null_buffer) out.desc.buffer = nullptr;
    EXPECT_EQ(PackTargetMeta(c.list, &out.desc), c.want) << c.name;
    // A refusal has to come before the first byte is written, so even the record mark must be
    // absent.
    EXPECT_TRUE(out.Untouched(0)) << c.name;
  }
  EXPECT_EQ(PackTargetMeta(ok30.data(), nullptr), kMetaErrNull);
  // 8191 in both directions is the largest size accepted, and 30 the largest number of targets.
  Out out(1024, 8191, 8191);
  EXPECT_EQ(PackTargetMeta(ok30.data(), &out.desc), kMetaOk);
}

TEST(MetaRuleRecord, GoldenVectors) {
  // Event 0x200 has index 10, which with type 2 gives 0x8A. No vertices and four words give 0x04.
  Rule region{7, 1, 2, 0x200, {F(0.5f), F(0.25f), F(0.125f), F(1.0f)}, 0, {}};
  // A line rule (event 1, one word) with two vertices; rule_type 5 keeps its low 2 bits.
  Rule line{3, 1, 5, 0x1, {500, 0, 0, 0}, 2, {0.0f, 0.0f, 1.0f, 0.5f}};
  // vertex_num 11 goes into the 5-bit field, its vertices are not written.
  Rule eleven{9, 1, 0, 0x80000000, {0x12345, 0, 0, 0}, 11, {}};
  // For the line, type 1 and index 1 make 0x41, two vertices and one word make 0x11, and 500
  // becomes 81 F4. For eleven vertices the byte is 0x59, and 0x12345 is cut to 0x2345 before the
  // mark bit makes it A3 45.
  struct Case {
    const char* name;
    Bytes list;
    Bytes want;
  } cases[] = {
      {"region, four normalised words",
       RuleList(1, {region}),
       {0xFF, 0xFF, 0x02, 0x03, 0x01, 0x80, 0x8A, 0x04, 0xBF, 0xFF, 0x9F, 0xFF, 0x8F, 0xFF,
        0xFF, 0xFF, 0x07, 0xFF, 0xFF, 0x03}},
      {"line with vertices",
       RuleList(1, {line}),
       {0xFF, 0xFF, 0x02, 0x03, 0x01, 0x80, 0x41, 0x11, 0x81, 0xF4, 0x03, 0x80, 0x00, 0x80,
        0x00, 0xFF, 0xFF, 0xBF, 0xFF, 0x01}},
      {"eleven vertices",
       RuleList(1, {eleven}),
       {0xFF, 0xFF, 0x02, 0x03, 0x01, 0x80, 0x20, 0x59, 0xA3, 0x45, 0x09, 0x01}},
      {"no rule", RuleList(0, {}), {0xFF, 0xFF, 0x02, 0x03, 0x00, 0x80, 0xFF, 0x02}},
  };
  for (const Case& c : cases) {
    Out out;
    EXPECT_EQ(PackRuleMeta(c.list.data(), &out.desc), kMetaOk) << c.name;
    EXPECT_EQ(out.Record(), c.want) << c.name;
  }
}

TEST(MetaRuleRecord, ParameterBlockByEventType) {
  // Block words: u32 +0 = 0x11, +4 = 0x22, +8 = 0x33, +12 = float 0.5 (and float
  // 0.5 at +0 where the layout reads a float there).
  struct Case {
    uint32_t event;
    bool float_first;
    Bytes words;  // the 3-bit count's byte is checked apart
    uint32_t n;
  } cases[] = {
      {0x1, false, {0x80, 0x11}, 1},
      {0x400, false, {0x80, 0x11}, 1},
      {0x20000000, false, {0x80, 0x11}, 1},
      {0x8, false, {0x80, 0x11}, 1},
      {0x2000, false, {0x80, 0x11}, 1},
      {0x80, true, {0xBF, 0xFF, 0x80, 0x22, 0x80, 0x33}, 3},
      {0x100, true, {0xBF, 0xFF, 0x80, 0x22}, 2},
      {0x4000, false, {0x80, 0x11, 0x80, 0x22}, 2},
      {0x20000, false, {0x80, 0x22, 0x80, 0x33}, 2},
      {0x2, false, {}, 0},
      {0, false, {}, 0},
  };
  for (const Case& c : cases) {
    // The last word is 0.5 in every case but never shows up, because none of the events listed
    // here reads offset 12.
    Rule r{1, 1, 0, c.event, {c.float_first ? F(0.5f) : 0x11u, 0x22, 0x33, F(0.5f)}, 0, {}};
    Out out;
    Bytes list = RuleList(1, {r});
    ASSERT_EQ(PackRuleMeta(list.data(), &out.desc), kMetaOk) << std::hex << c.event;
    Bytes rec = out.Record();
    ASSERT_GE(rec.size(), 9u + c.words.size());
    // Byte 7 holds the 5-bit vertex count above the 3-bit word count, so the mask leaves the
    // latter.
    EXPECT_EQ(rec[7] & 7, c.n) << std::hex << c.event;
    EXPECT_EQ(Bytes(rec.begin() + 8, rec.begin() + 8 + c.words.size()), c.words)
        << std::hex << c.event;
    // With no vertices the rule ID comes straight after the words, which shows that the block has
    // the expected length. For an event without a layout it is already at byte 8.
    EXPECT_EQ(rec[8 + c.words.size()], 1) << "the ID follows the block";
  }
}

TEST(MetaRuleRecord, ScanOfTheFirstEightRules) {
  // Rules without parameters or vertices take 3 bytes each, the ID last.
  struct Case {
    const char* name;
    uint32_t rule_num;
    uint32_t enabled;  // bit i: rule i enabled (16 rules in the list)
    Bytes ids;
  } cases[] = {
      {"all enabled, rule_num 2", 2, 0xFFFF, {10, 11}},
      {"rule_num 0 writes every enabled rule", 0, 0b10100101, {10, 12, 15, 17}},
      {"disabled rules skipped", 2, 0b00010010, {11, 14}},
      {"rules past the eighth never written", 0, 0xFF00, {}},
      {"rule_num above the enabled ones", 5, 0b11, {10, 11}},
      {"stops at rule_num before a disabled rule", 1, 0b101, {10}},
  };
  for (const Case& c : cases) {
    std::vector<Rule> rules;
    for (int i = 0; i < 16; ++i) {
      // Rule i gets the ID 10 + i, so the IDs in the record tell which slots were taken:
      // 0b10100101 enables slots 0, 2, 5 and 7.
      rules.push_back({static_cast<uint8_t>(10 + i), static_cast<uint8_t>((c.enabled >> i) & 1),
                       0, 0, {}, 0, {}});
    }
    Out out;
    Bytes list = RuleList(c.rule_num, rules);
    ASSERT_EQ(PackRuleMeta(list.data(), &out.desc), kMetaOk) << c.name;
    Bytes rec = out.Record();
    // The head repeats the number asked for, not the number written: a list that asks for 5 with
    // two rules enabled still says 5.
    EXPECT_EQ(rec[4], c.rule_num) << c.name;
    Bytes ids;
    // Type, index, vertex count, word count and ID take 2 + 6 + 5 + 3 + 8 bits, exactly 3 bytes.
    // The first rule starts at byte 6.
    for (size_t i = 0; i < c.ids.size(); ++i) ids.push_back(rec[6 + 3 * i + 2]);
    EXPECT_EQ(ids, c.ids) << c.name;
    size_t body = 6 + 3 * c.ids.size();
    EXPECT_EQ(rec.size(), (body + 3) / 4 * 4) << c.name;
  }
}

// A complete alert with two vertices. `present` is a parameter so that the same contents can be
// offered as valid or as absent.
Bytes Alert(uint8_t present) {
  Bytes a(kMetaAlertSize, 0);
  a[0] = present;
  a[1] = 5;  // code
  a[8] = 3;  // rule ID
  a[9] = 1;  // region
  wire::WrLe32(a.data() + 16, 0x1);
  wire::WrLe32(a.data() + 20, 500);
  wire::WrLe32(a.data() + 44, 2);
  PutF32(a.data() + 48, 0.0f);
  PutF32(a.data() + 52, 0.0f);
  PutF32(a.data() + 56, 1.0f);
  PutF32(a.data() + 60, 1.0f);
  wire::WrLe32(a.data() + 128, 40000);  // past 15 bits: 40000 & 0x7FFF
  a[132] = 3;
  PutF32(a.data() + 140, 0.5f);
  PutF32(a.data() + 144, 0.5f);
  PutF32(a.data() + 148, 0.25f);
  PutF32(a.data() + 152, 0.25f);
  return a;
}

TEST(MetaAlertRecord, GoldenAndAbsent) {
  Out out;
  Bytes a = Alert(1);
  ASSERT_EQ(PackAlertMeta(a.data(), &out.desc), kMetaOk);
  // Byte 4 is code 5 in the top bits, 0xA0, plus the padded flag 0x10. Target ID 40000 is cut to
  // 0x1C40, and the mark bit turns it into 9C 40. The fields end at 29 bytes, so FF FF 03 follows.
  Bytes want = {0xFF, 0xFF, 0x02, 0x03, 0xB0, 0x41, 0x11, 0x81, 0xF4, 0x80, 0x00,
                0x80, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x9C, 0x40, 0x03, 0xBF,
                0xFF, 0xBF, 0xFF, 0x9F, 0xFF, 0x9F, 0xFF, 0xFF, 0xFF, 0x03};
  EXPECT_EQ(out.Record(), want);

  // 2 is as absent as 0, since only the value 1 counts as present.
  for (uint8_t present : {0, 2}) {
    Out none;
    Bytes b = Alert(present);
    EXPECT_EQ(PackAlertMeta(b.data(), &none.desc), kMetaOk);
    EXPECT_EQ(none.desc.length, 0u);
    EXPECT_TRUE(none.Untouched(0));
  }
}

// Valid items sit in slots 0, 3 and 5 whatever `count` says, so any count but 3 produces a
// mismatch or, for 0, an empty list. The gaps make the slot mask differ from a plain run of ones.
Bytes AlertList(uint8_t count) {
  Bytes l(kMetaAlertListSize, 0);
  l[0] = count;
  uint8_t* i0 = l.data() + 8;
  i0[0] = 1;
  i0[1] = 1;
  wire::WrLe32(i0 + 8, 0x100);
  PutF32(i0 + 12, 0.5f);
  uint8_t* i3 = l.data() + 8 + 3 * 44;
  i3[0] = 1;
  i3[1] = 2;
  wire::WrLe32(i3 + 8, 0x10000000);
  wire::WrLe32(i3 + 12, 0x1234);
  uint8_t* i5 = l.data() + 8 + 5 * 44;
  i5[0] = 1;
  i5[1] = 7;
  wire::WrLe32(i5 + 8, 0x200);
  wire::WrLe32(i5 + 12, 0x11111111);
  wire::WrLe32(i5 + 16, 0x22222222);
  l[8 + 6 * 44] = 2;  // not valid: skipped
  return l;
}

TEST(MetaAlertListRecord, GoldenMismatchAndEmpty) {
  Out out;
  Bytes l = AlertList(3);
  ASSERT_EQ(PackAlertListMeta(l.data(), &out.desc), kMetaOk);
  // Byte 6 is the mask 0x29, from slots 0, 3 and 5. The second item keeps only the low byte 0x34
  // of 0x1234, and the third sends the word from +16 before the one from +12. That makes 33 bytes
  // before padding.
  Bytes want = {0xFF, 0xFF, 0x02, 0x03, 0x03, 0x80, 0x29, 0x01, 0x00, 0x00, 0x01, 0x00,
                0xBF, 0xFF, 0x02, 0x10, 0x00, 0x00, 0x00, 0x34, 0x07, 0x00, 0x00, 0x02,
                0x00, 0x22, 0x22, 0x22, 0x22, 0x11, 0x11, 0x11, 0x11, 0xFF, 0xFF, 0x03};
  EXPECT_EQ(out.Record(), want);

  // A count too small, one too large, and one that the eight slots could never reach.
  for (uint8_t count : {2, 4, 9}) {
    Out bad;
    Bytes m = AlertList(count);
    EXPECT_EQ(PackAlertListMeta(m.data(), &bad.desc), kMetaMismatch) << int(count);
  }
  Out empty;
  // The three valid items are still in the list: a count of 0 ends the call before they are
  // scanned.
  Bytes e = AlertList(0);
  EXPECT_EQ(PackAlertListMeta(e.data(), &empty.desc), kMetaOk);
  EXPECT_EQ(empty.desc.length, 0u);
}

TEST(MetaAlertListRecord, SingleFieldKinds) {
  struct Case {
    uint32_t event;
    float f;
    Bytes payload;
  } cases[] = {
      {0x80, 0.25f, {0x9F, 0xFF, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00}},
      {0x400, 1.0f, {0xFF, 0xFF, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00}},
      {0x100000, 123.9f, {0x80, 0x7B}},  // truncated, not scaled
      {0x100000, -4.0f, {0x80, 0x00}},
      {0x8, 0.5f, {}},
  };
  for (const Case& c : cases) {
    // One item in slot 0, which starts at byte 8 of the list: its event type is then at 16 and its
    // first value at 20. The other three words stay zero, so a payload of four values ends in 80
    // 00 three times.
    Bytes l(kMetaAlertListSize, 0);
    l[0] = 1;
    l[8] = 1;
    l[9] = 4;
    wire::WrLe32(l.data() + 16, c.event);
    PutF32(l.data() + 20, c.f);
    Out out;
    ASSERT_EQ(PackAlertListMeta(l.data(), &out.desc), kMetaOk) << std::hex << c.event;
    Bytes rec = out.Record();
    ASSERT_GE(rec.size(), 12 + c.payload.size());
    EXPECT_EQ(rec[7], 4);
    // The bit writer puts the high byte first, while RdLe32 reads the low byte first, hence the
    // swap.
    EXPECT_EQ(wire::RdLe32(rec.data() + 8), __builtin_bswap32(c.event));
    EXPECT_EQ(Bytes(rec.begin() + 12, rec.begin() + 12 + c.payload.size()), c.payload)
        << std::hex << c.event;
  }
}

// Every record refuses a capacity one byte short and writes nothing beyond it.
TEST(MetaRecords, NeverWritePastTheCapacity) {
  std::vector<Target> many(30, Target{300, 3, 1, 0.3f, 0.4f, 0.2f, 0.1f});
  Bytes targets = TargetList(many);
  // Eight enabled rules with four parameter words and ten vertices each, the most that a rule can
  // write.
  Bytes rules = RuleList(0, std::vector<Rule>(8, Rule{1, 1, 1, 0x200, {}, 10,
                                                      std::vector<float>(20, 0.5f)}));
  Bytes alert = Alert(1);
  Bytes alerts = AlertList(3);
  struct Case {
    const char* name;
    // The four packers share one signature, which lets a single loop put them all through the same
    // capacities.
    uint32_t (*pack)(const void*, MetaOutBuf*);
    const void* in;
  } cases[] = {
      {"targets", PackTargetMeta, targets.data()},
      {"rules", PackRuleMeta, rules.data()},
      {"alert", PackAlertMeta, alert.data()},
      {"alert list", PackAlertListMeta, alerts.data()},
  };
  for (const Case& c : cases) {
    Out full(4096);
    ASSERT_EQ(c.pack(c.in, &full.desc), kMetaOk) << c.name;
    uint32_t need = full.desc.length;
    ASSERT_EQ(need % 4, 0u) << c.name;
    // need - 1 fails in the closing pad bytes or the last data byte, need / 2 inside the body, and
    // 3 already in the 4-byte record mark.
    for (uint32_t cap : {need - 1, need / 2, 3u}) {
      Out small(cap);
      EXPECT_EQ(c.pack(c.in, &small.desc), kMetaErrRoom) << c.name << " " << cap;
      EXPECT_TRUE(small.Untouched(cap)) << c.name << " " << cap;
    }
    Out exact(need);
    EXPECT_EQ(c.pack(c.in, &exact.desc), kMetaOk) << c.name;
    // An exact fit must succeed and give the same bytes as a roomy buffer.
    EXPECT_EQ(exact.Record(), full.Record()) << c.name;
  }
}

// 0.25 scales to 8191.75, cut to 0x1FFF, which the mark bit makes 0x9FFF. Values far above 1 end
// at 0xFFFF, and minus infinity and NaN both end at 0x8000. The index looks only at the highest
// bit, so 0x81 gives 8 just as 0x80 does.
TEST(MetaValueForms, NormalisedAndIndex) {
  struct N16Case {
    float f;
    uint32_t want;
  } n16[] = {{0.0f, 0x8000},  {1.0f, 0xFFFF}, {0.5f, 0xBFFF},
             {0.25f, 0x9FFF}, {-0.1f, 0x8000}, {std::nanf(""), 0x8000},
             {1e30f, 0xFFFF}, {-INFINITY, 0x8000}};
  for (const N16Case& c : n16) EXPECT_EQ(MetaN16(c.f), c.want) << c.f;
  struct IdxCase {
    uint32_t event, want;
  } idx[] = {{0, 0}, {1, 1}, {0x80, 8}, {0x200, 10}, {0x80000000, 32}, {0x81, 8}};
  for (const IdxCase& c : idx) EXPECT_EQ(MetaEventIndex(c.event), c.want) << c.event;
}

// The largest value needs a code of 65 bits, 32 zeros and then the 33 bits of 2^32. Behind 7
// pending bits that makes 72 bits, exactly 9 bytes, so this case covers a single Put wider than 64
// bits.
TEST(MetaValueForms, ExpGolombAfterPendingBits) {
  struct Case {
    uint32_t lead_bits;  // pending bits before the code
    uint32_t value;
    Bytes want;          // byte-aligned with zero bits
  } cases[] = {
      {0, 0, {0x80}},
      {0, 1, {0x40}},
      {0, 2, {0x60}},
      {0, 352, {0x00, 0xB0, 0x80}},
      // 7 pending one-bits, then a 27-bit code (8191 -> 13 zeros, 14 bits of 8192).
      {7, 8191, {0xFE, 0x00, 0x08, 0x00, 0x00}},
      {7, 0xFFFFFFFF, {0xFE, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    uint8_t buf[16] = {};
    MetaOutBuf out{0, 0, buf, sizeof buf, 0};
    MetaBitWriter w(out);
    // The value is masked to the width: 7 gives seven one-bits, and 0 puts nothing.
    w.Put(c.lead_bits, 0xFF);
    MetaWriteExpGolomb(w, c.value);
    // Needed before Length(), which does not count bits still pending.
    w.ByteAlign();
    EXPECT_EQ(Bytes(buf, buf + w.Length()), c.want) << c.value;
  }
}

}  // namespace
