/*
 * Turns a packed track block into an IvsTrackBlock and notes where the addressable fields lie.
 * After the 16-byte header is checked, one Reader passes through up to three section parsers, so a
 * section starts where the one before it ended. Flag bits decide which fields are present, and an
 * absent field takes no bytes. A false return can leave the output partly filled.
 */
#include "algo/search/search_track_block.h"

#include <cstring>

#include "core/wire/le.h"

namespace {

// Bounds-checked reader over [p, p + len).
struct Reader {
  const uint8_t* p;
  uint32_t len;
  uint32_t pos;
  IvsTrackBlock* b;
  // Notes that the field of this slot starts here and runs n bytes (when they exist).
  void Mark(int slot, uint32_t n) {
    // When the bytes run past the end, the entry keeps the zero length of the cleared output. The
    // position does not move, so Mark has to come before the read.
    if (Need(n)) b->field[slot] = {static_cast<uint16_t>(pos), static_cast<uint16_t>(n)};
  }
  // Comparing n with the bytes that remain, instead of pos + n with len, keeps a large n from
  // wrapping.
  bool Need(uint32_t n) const { return pos <= len && n <= len - pos; }
  bool Skip(uint32_t n) {
    if (!Need(n)) return false;
    pos += n;
    return true;
  }
  bool U16(uint16_t* v) {
    if (!Need(2)) return false;
    *v = wire::RdLe16(p + pos);
    pos += 2;
    return true;
  }
  bool U32(uint32_t* v) {
    if (!Need(4)) return false;
    *v = wire::RdLe32(p + pos);
    pos += 4;
    return true;
  }
};

bool Section1(Reader& r, IvsTrackBlock* b) {
  uint16_t tag_len = 0, flags = 0;
  if (!r.Skip(2) || !r.U16(&tag_len) || !r.U16(&flags)) return false;
  // Flags of 0x8800 give 0x88 here: an ID and a duration follow, 4 + 2 bytes.
  const uint8_t f = static_cast<uint8_t>(flags >> 8);
  if (f & 0x80) {
    r.Mark(0, 4);
    b->has_id = r.U32(&b->id);
    if (!b->has_id) return false;
  }
  if (f & 0x40) {
    r.Mark(1, 6);
    for (uint16_t& m : b->motion)
      if (!r.U16(&m)) return false;
    b->has_motion = true;
  }
  if (f & 0x20) {
    r.Mark(2, 4);
    if (!r.Skip(4)) return false;
  }
  if (f & 0x10) {
    r.Mark(3, 4);
    if (!r.U32(&b->start_s)) return false;
    r.Mark(4, 2);
    if (!r.U16(&b->start_ms)) return false;
    b->has_time = true;
  }
  if (f & 0x08) {
    r.Mark(5, 2);
    if (!r.U16(&b->duration)) return false;
    b->has_duration = true;
  }
  // Both bits must be set; one alone consumes no bytes.
  if ((f & 0x06) == 0x06) {
    r.Mark(6, 2);
    if (!r.U16(&b->box_count)) return false;
    if (!r.Need(8u * b->box_count)) return false;
    r.Mark(7, 8u * b->box_count);
    // Points into the caller's buffer, which must stay alive as long as the boxes are read.
    b->boxes = r.p + r.pos;
    r.pos += 8u * b->box_count;
    b->has_boxes = true;
  }
  return true;
}

bool Section2(Reader& r, IvsTrackBlock* b) {
  uint16_t flags = 0;
  if (!r.Skip(4) || !r.U16(&flags)) return false;
  const uint8_t f = static_cast<uint8_t>(flags >> 8);
  if (f & 0x80) {
    if (!r.Need(4)) return false;
    r.Mark(8, 4);
    b->first_pct = r.p[r.pos];
    r.pos += 4;
  }
  if (f & 0x40) {
    r.Mark(9, 4);
    if (!r.Skip(4)) return false;
  }
  if (f & 0x20) {
    if (!r.Need(8)) return false;
    r.Mark(10, 8);
    std::memcpy(b->colour, r.p + r.pos, 5);
    b->has_colour = true;
    r.pos += 8;
  }
  if (f & 0x10) {
    r.Mark(11, 8);
    if (!r.Skip(8)) return false;
  }
  return true;
}

bool Section3(Reader& r, IvsTrackBlock* b) {
  if (!r.Need(1)) return false;
  // A 'V' section is accepted with has_attr still false.
  if (r.p[r.pos] == 'V') return true;
  if (r.p[r.pos] != 'H') return false;
  uint32_t flags = 0;
  if (!r.Skip(1) || !r.U32(&flags)) return false;
  for (int bit = 0; bit < 12; ++bit) {
    if (!(flags & (0x80000000u >> bit))) continue;
    // Even fields are 4 bytes, odd ones 2.
    uint32_t v = 0;
    r.Mark(12 + bit, bit % 2 == 0 ? 4 : 2);
    if (bit % 2 == 0) {
      if (!r.U32(&v)) return false;
    } else {
      uint16_t s = 0;
      if (!r.U16(&s)) return false;
      v = s;
    }
    // Values are packed in bit order: flags of 0xA0000000 give attr[0] from slot 12 and attr[1]
    // from slot 14.
    b->attr[b->attr_count++] = v;
  }
  b->has_attr = true;
  return true;
}

}  // namespace

int IvsFieldSlot(uint32_t code) {
  if (code >= 1 && code <= 8) return static_cast<int>(code - 1);
  // Code 4099 gives 4099 - 4097 + 8 = 10, the slot Section2 marks for the colour.
  if (code >= 4097 && code <= 4100) return static_cast<int>(code - 4097 + 8);
  if (code >= 12289 && code <= 12306) return static_cast<int>(code - 12289 + 12);
  return -1;
}

bool IvsParseTrackBlock(const uint8_t* p, uint32_t len, IvsTrackBlock* out) {
  *out = {};
  if (len < 16 || std::memcmp(p, "TGG", 3) != 0 || p[3] != 0x10) return false;
  const uint16_t total = wire::RdLe16(p + 4);
  if (total > len || total < 16) return false;
  const uint16_t flags = wire::RdLe16(p + 14);
  // The length stated in the header bounds the reader, not len, so trailing bytes are ignored.
  // Being 16 bits wide, it also keeps offsets within Field.
  Reader r{p, total, 16, out};
  if ((flags & 0x8000) && !Section1(r, out)) return false;
  if ((flags & 0x4000) && !Section2(r, out)) return false;
  if ((flags & 0x2000) && !Section3(r, out)) return false;
  return true;
}
