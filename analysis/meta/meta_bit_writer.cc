/*
 * Turns input values into the bit fields that the metadata records share: marked 16-bit numbers,
 * scaled sizes, Exp-Golomb codes, rule parameters, polygons and boxes. Floats are clamped before
 * conversion, then put through the caller's MetaBitWriter, whose position carries over from one
 * call to the next. MetaAlignBits comes last, since it rounds off the whole record.
 */
#include "analysis/meta/meta_bit_writer.h"

#include "core/wire/le.h"

namespace {

enum class Word : uint8_t { kU32, kU16, kF32 };
struct ParamWord {
  Word kind;
  uint8_t offset;
};
struct ParamLayout {
  uint32_t event_type;
  uint8_t n;
  ParamWord words[4];
};

constexpr ParamWord kU32At0{Word::kU32, 0};
constexpr ParamWord kU32At4{Word::kU32, 4};
constexpr ParamWord kU32At8{Word::kU32, 8};
constexpr ParamWord kU16At0{Word::kU16, 0};

// The word count and the source offsets for each event type. Offsets need not start at 0: 0x20000
// takes the words at +4 and +8.
constexpr ParamLayout kParamLayouts[] = {
    {0x1, 1, {kU32At0}},
    {0x400, 1, {kU32At0}},
    {0x20000000, 1, {kU32At0}},
    {0x40000000, 1, {kU32At0}},
    {0x80000000, 1, {kU32At0}},
    {0x8, 1, {kU16At0}},
    {0x10, 1, {kU16At0}},
    {0x20, 1, {kU16At0}},
    {0x40, 1, {kU16At0}},
    {0x1000, 1, {kU16At0}},
    {0x2000, 1, {kU16At0}},
    {0x80, 3, {{Word::kF32, 0}, kU32At4, kU32At8}},
    {0x100, 2, {{Word::kF32, 0}, kU32At4}},
    {0x200, 4, {{Word::kF32, 0}, {Word::kF32, 4}, {Word::kF32, 8}, {Word::kF32, 12}}},
    {0x4000, 2, {kU32At0, kU32At4}},
    {0x20000, 2, {kU32At4, kU32At8}},
};

}  // namespace

uint32_t MetaTruncU32(float f) {
  // Written as a negated test so that NaN, which fails every comparison, also gives 0. Converting
  // a value outside the range of uint32_t would be undefined behaviour.
  if (!(f >= 0.0f)) return 0;
  if (f >= 4294967296.0f) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(f);
}

uint32_t MetaN16(float f) {
  // For 0.5 the product 16383.5 is cut to 0x3FFF, and the mark bit makes it 0xBFFF.
  uint32_t v = MetaTruncU32(f * 32767.0f);
  return 0x8000u | (v > 0xFFFFu ? 0xFFFFu : v);
}

uint32_t MetaScaled(uint16_t size, float f) {
  uint32_t v = MetaTruncU32(static_cast<float>(size) * f);
  return v > 0xFFFFu ? 0xFFFFu : v;
}

uint32_t MetaEventIndex(uint32_t event_type) {
  return event_type == 0 ? 0 : 32 - static_cast<uint32_t>(std::countl_zero(event_type));
}

void MetaWriteExpGolomb(MetaBitWriter& w, uint32_t value) {
  // 64 bits keep 0xFFFFFFFF + 1 from wrapping to 0. For value 352 the code is 353, k is 8 and 17
  // bits are written.
  uint64_t code = uint64_t{value} + 1;
  uint32_t k = 63 - static_cast<uint32_t>(std::countl_zero(code));
  w.Put(2 * k + 1, code);  // k leading zeros, then the k + 1 bits of value + 1
}

void MetaWriteRuleParam(MetaBitWriter& w, const uint8_t* block, uint32_t event_type) {
  const ParamLayout* layout = nullptr;
  for (const ParamLayout& l : kParamLayouts) {
    if (l.event_type == event_type) layout = &l;
  }
  // An event type without a layout still writes its 3-bit count, as 0, so the fields after it keep
  // their place.
  if (layout == nullptr) {
    w.Put(3, 0);
    return;
  }
  w.Put(3, layout->n);
  for (uint32_t i = 0; i < layout->n; ++i) {
    const uint8_t* p = block + layout->words[i].offset;
    switch (layout->words[i].kind) {
      case Word::kU32: w.Put(16, MetaM16(wire::RdLe32(p))); break;
      case Word::kU16: w.Put(16, MetaM16(wire::RdLe16(p))); break;
      case Word::kF32: w.Put(16, MetaN16(MetaRdF32(p))); break;
    }
  }
}

void MetaWritePolygon(MetaBitWriter& w, uint32_t vertex_num, const uint8_t* vertices) {
  if (vertex_num < 1 || vertex_num > kMetaMaxVertices) return;
  for (uint32_t i = 0; i < 2 * vertex_num; ++i) {
    w.Put(16, MetaN16(MetaRdF32(vertices + 4 * i)));
  }
}

void MetaWriteRect(MetaBitWriter& w, const uint8_t* box) {
  for (int i = 0; i < 4; ++i) w.Put(16, MetaN16(MetaRdF32(box + 4 * i)));
}

int MetaAlignBits(MetaBitWriter& w) {
  w.ByteAlign();
  // Length() counts whole bytes, hence the alignment first. With 10 bytes p is 2 and FF 02 is
  // added; with 11 it is a lone 01.
  uint32_t rem = w.Length() % 4;
  if (rem == 0) return 0;
  uint32_t p = 4 - rem;
  w.bytes.Fill(0xFF, p - 1);
  w.bytes.Put8(p);
  return 1;
}
