/*
 * Packs library structures, read by byte offset, into four kinds of bit-packed record. Each pack
 * function checks its arguments, builds a MetaBitWriter over the caller's buffer, writes the
 * record mark and a short head, then the body field by field. FinishRecord closes a complete
 * record by padding it, setting the padded flag and storing the length. The order of the Put calls
 * is the wire format, so moving one changes the record.
 */
#include "analysis/meta/meta_records.h"

#include "core/wire/le.h"

namespace {

constexpr size_t kTargetSize = 28;
constexpr size_t kRuleSize = 184;
constexpr size_t kAlertItemSize = 44;
constexpr uint32_t kRulesRead = 8;
constexpr uint32_t kAlertItems = 8;

void PutRecordMark(MetaBitWriter& w) {
  w.Put(16, 0xFFFF);
  w.Put(16, 0x0203);
}

// Pads, sets the padded flag and the length: the common end of every record.
uint32_t FinishRecord(MetaBitWriter& w, MetaOutBuf* out, size_t flag_byte, uint8_t flag) {
  // The flag goes in afterwards because only the alignment step knows whether padding was needed.
  // Its byte was written with that bit clear: 0x01 at byte 5 of a target record becomes 0x81.
  if (MetaAlignBits(w) == 1) w.OrByte(flag_byte, flag);
  // One test covers the whole record, as a write that did not fit leaves the writer failed.
  if (!w.Ok()) {
    out->length = 0;
    return kMetaErrRoom;
  }
  out->length = w.Length();
  return kMetaOk;
}

bool NullArgs(const void* in, const MetaOutBuf* out) {
  return in == nullptr || out == nullptr || out->buffer == nullptr;
}

void PutTarget(MetaBitWriter& w, const uint8_t* t) {
  w.Put(1, t[5] & 1);
  w.Put(7, 0);
  w.Put(4, t[4]);
  // Flag, zero bits, type and ID take 27 bits, so the first coordinate code starts in the middle
  // of a byte.
  w.Put(15, wire::RdLe32(t));
  MetaWriteExpGolomb(w, MetaScaled(w.width, MetaRdF32(t + 12)));
  MetaWriteExpGolomb(w, MetaScaled(w.height, MetaRdF32(t + 16)));
  MetaWriteExpGolomb(w, MetaScaled(w.width, MetaRdF32(t + 20)));
  MetaWriteExpGolomb(w, MetaScaled(w.height, MetaRdF32(t + 24)));
  // Each target ends on a byte boundary, whatever the lengths of its four codes.
  w.ByteAlign();
}

void PutRule(MetaBitWriter& w, const uint8_t* r) {
  uint32_t event_type = wire::RdLe32(r + 4);
  uint32_t vertex_num = wire::RdLe32(r + 100);
  w.Put(2, r[2] & 3);
  w.Put(6, MetaEventIndex(event_type));
  // The count is written even when it is above 10 and MetaWritePolygon leaves the vertices out.
  w.Put(5, vertex_num);
  MetaWriteRuleParam(w, r + 36, event_type);
  w.Put(8, r[0]);
  MetaWritePolygon(w, vertex_num, r + 104);
  w.ByteAlign();
}

void PutAlertItem(MetaBitWriter& w, const uint8_t* item) {
  uint32_t event_type = wire::RdLe32(item + 8);
  w.Put(8, item[1]);
  w.Put(32, event_type);
  switch (event_type) {
    case 0x80:
    case 0x400:
      for (int i = 0; i < 4; ++i) w.Put(16, MetaN16(MetaRdF32(item + 12 + 4 * i)));
      break;
    case 0x100: w.Put(16, MetaN16(MetaRdF32(item + 12))); break;
    case 0x200:
      // These two words go out as raw 32-bit values, with the one at +16 ahead of the one at +12.
      w.Put(32, wire::RdLe32(item + 16));
      w.Put(32, wire::RdLe32(item + 12));
      break;
    case 0x100000: w.Put(16, MetaM16(MetaTruncU32(MetaRdF32(item + 12)))); break;
    case 0x10000000: w.Put(8, wire::RdLe32(item + 12)); break;
    default: break;
  }
}

}  // namespace

uint32_t PackTargetMeta(const void* target_list, MetaOutBuf* out) {
  if (NullArgs(target_list, out)) return kMetaErrNull;
  if (out->width > kMetaMaxSize || out->height > kMetaMaxSize) return kMetaErrSize;
  const auto* list = static_cast<const uint8_t*>(target_list);
  uint32_t count = list[0];
  if (count > kMetaMaxTargets) return kMetaErrTargets;

  MetaBitWriter w(*out);
  PutRecordMark(w);
  w.Put(8, count);
  w.Put(8, 0x01);
  w.Put(16, MetaM16(w.width));
  w.Put(16, MetaM16(w.height));
  for (uint32_t i = 0; i < count; ++i) PutTarget(w, list + 8 + i * kTargetSize);
  return FinishRecord(w, out, 5, 0x80);
}

uint32_t PackRuleMeta(const void* rule_list, MetaOutBuf* out) {
  if (NullArgs(rule_list, out)) return kMetaErrNull;
  const auto* list = static_cast<const uint8_t*>(rule_list);
  uint32_t rule_num = wire::RdLe32(list);

  MetaBitWriter w(*out);
  PutRecordMark(w);
  w.Put(8, rule_num);
  w.Put(8, 0);
  // rule_num 0 writes every enabled rule of the eight; otherwise the scan ends once
  // rule_num rules are written.
  uint32_t written = 0;
  for (uint32_t i = 0; i < kRulesRead; ++i) {
    if (rule_num != 0 && written == rule_num) break;
    const uint8_t* r = list + 4 + i * kRuleSize;
    // Only the value 1 enables a rule. A skipped rule does not count towards rule_num.
    if (r[1] != 1) continue;
    PutRule(w, r);
    ++written;
  }
  return FinishRecord(w, out, 5, 0x80);
}

uint32_t PackAlertMeta(const void* alert, MetaOutBuf* out) {
  if (NullArgs(alert, out)) return kMetaErrNull;
  const auto* a = static_cast<const uint8_t*>(alert);
  // Any value but 1 means no alert: success with length 0, and the buffer is not touched.
  if (a[0] != 1) {
    out->length = 0;
    return kMetaOk;
  }
  uint32_t event_type = wire::RdLe32(a + 16);
  uint32_t vertex_num = wire::RdLe32(a + 44);

  MetaBitWriter w(*out);
  PutRecordMark(w);
  // The code fills the top 3 bits of byte 4, and the padded flag 0x10 later lands among the 5 zero
  // bits: code 5 gives 0xA0, or 0xB0 once padded.
  w.Put(3, a[1]);
  w.Put(5, 0);
  w.Put(2, a[9] & 3);
  w.Put(6, MetaEventIndex(event_type));
  w.Put(5, vertex_num);
  MetaWriteRuleParam(w, a + 20, event_type);
  MetaWritePolygon(w, vertex_num, a + 48);
  w.Put(8, a[8]);
  w.Put(16, MetaM16(wire::RdLe32(a + 128)));
  w.Put(8, a[132]);
  MetaWriteRect(w, a + 140);
  return FinishRecord(w, out, 4, 0x10);
}

uint32_t PackAlertListMeta(const void* alert_list, MetaOutBuf* out) {
  if (NullArgs(alert_list, out)) return kMetaErrNull;
  const auto* list = static_cast<const uint8_t*>(alert_list);
  uint32_t count = list[0];

  MetaBitWriter w(*out);
  PutRecordMark(w);
  // Success with length 0 tells the caller that there is no record, although the mark has already
  // been put.
  if (count == 0) {
    w.ByteAlign();
    out->length = 0;
    return kMetaOk;
  }
  w.Put(8, count);
  w.Put(8, 0);
  w.Put(8, 0);  // the item mask, filled in below
  uint32_t mask = 0;
  uint32_t written = 0;
  for (uint32_t i = 0; i < kAlertItems; ++i) {
    const uint8_t* item = list + 8 + i * kAlertItemSize;
    if (item[0] != 1) continue;
    PutAlertItem(w, item);
    // The bit is the item's slot, not its rank: items in slots 0, 3 and 5 give 0x29.
    mask |= 1u << i;
    ++written;
  }
  w.ByteAlign();
  // The count must equal the number of valid items, so a count above the 8 slots cannot match.
  if (written != count) return kMetaMismatch;  // the record is not used
  w.OrByte(6, static_cast<uint8_t>(mask));
  return FinishRecord(w, out, 5, 0x80);
}
