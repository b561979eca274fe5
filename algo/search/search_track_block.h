// Reader of track blocks ("TGG", version 0x10) as the search-index blocks carry them.
#pragma once

#include <cstdint>

inline constexpr int kIvsFieldSlots = 8 + 4 + 18;

struct IvsTrackBlock {
  bool has_id, has_motion, has_time, has_duration, has_boxes, has_colour, has_attr;
  uint32_t id;
  uint16_t motion[3];
  uint32_t start_s;
  uint16_t start_ms;
  uint16_t duration;
  uint16_t box_count;
  const uint8_t* boxes;  // box_count x {x, y, w, h} u16, normalised x 65,535
  uint8_t colour[5];
  uint8_t first_pct;     // section 2's first percentage-like value
  uint32_t attr_count;
  uint32_t attr[12];
  // Where each addressable field lies in the block (length 0: absent): section 1
  // codes 1..8, section 2 codes 4097..4100, section 3 codes 12289..12306.
  struct Field {
    uint16_t off, len;
  } field[kIvsFieldSlots];
};

// Slot of a field code in IvsTrackBlock::field, or -1 for an unknown code.
int IvsFieldSlot(uint32_t code);

// Parses a block of `len` bytes; false when it is malformed (tag, version, a field or
// the boxes beyond the block).
bool IvsParseTrackBlock(const uint8_t* p, uint32_t len, IvsTrackBlock* out);
