// IvsRule: the 184-byte rule element of every rule list of the analysis libraries
// (motion search and face detection). Packed little-endian layout; each library reads
// the fields it needs and keeps the rest as received.
#pragma once

#include <cstddef>
#include <cstdint>

struct IvsRule {
  uint8_t ID;              // 0: distinct among enabled rules, 0 = invalid when enabled
  uint8_t enable;          // 1: 1 = enabled
  uint8_t rule_type;       // 2: 0 line, 1 region
  uint8_t target_type;     // 3
  uint32_t event_type;     // 4
  uint8_t reset_counter;   // 8
  uint8_t update_rule;     // 9
  uint8_t enable_counter;  // 10
  uint8_t reserved0[5];    // 11
  uint32_t sensitivity;    // 16
  uint32_t percentage;     // 20
  uint8_t reserved1[12];   // 24
  uint32_t direction_or_duration;  // 36
  uint32_t reserved_words[5];      // 40
  uint32_t size_filter_enable;     // 60: non-zero = the two boxes are given
  uint32_t size_filter_mode;       // 64: 0 normalised boxes, else pixels
  float min_box[4];                // 68: x, y, w, h
  float max_box[4];                // 84: x, y, w, h
  uint32_t vertex_num;             // 100
  float vertex[10][2];             // 104: x, y normalised
};

static_assert(sizeof(IvsRule) == 184);
static_assert(offsetof(IvsRule, event_type) == 4);
static_assert(offsetof(IvsRule, reset_counter) == 8);
static_assert(offsetof(IvsRule, sensitivity) == 16);
static_assert(offsetof(IvsRule, percentage) == 20);
static_assert(offsetof(IvsRule, direction_or_duration) == 36);
static_assert(offsetof(IvsRule, reserved_words) == 40);
static_assert(offsetof(IvsRule, size_filter_enable) == 60);
static_assert(offsetof(IvsRule, size_filter_mode) == 64);
static_assert(offsetof(IvsRule, min_box) == 68);
static_assert(offsetof(IvsRule, max_box) == 84);
static_assert(offsetof(IvsRule, vertex_num) == 100);
static_assert(offsetof(IvsRule, vertex) == 104);
