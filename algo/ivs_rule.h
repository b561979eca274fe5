// The rule element shared by the rule lists of the analysis libraries (motion
// detection, face detection, the stream metadata writers), and the 16-rule list of the
// motion-detection library. Normalised coordinates are 0.0 .. 1.0 of the picture.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kIvsMaxVertices = 10;

struct IvsPoint {
  float x;
  float y;
};

struct IvsBox {
  float x;
  float y;
  float width;
  float height;
};

struct IvsRule {
  uint8_t ID;
  uint8_t enable;
  uint8_t rule_type;    // 0 line, 1 region
  uint8_t target_type;
  uint32_t event_type;  // 1 line crossing, 8 region intrusion
  uint8_t reset_counter;
  uint8_t update_rule;
  uint8_t enable_counter;
  uint8_t reserved0[5];
  int32_t sensitivity;  // 1 .. 100
  int32_t percentage;   // region rules: 1 .. 100
  uint8_t reserved1[12];
  int32_t direction;    // line: direction 0..2; region: duration in ms
  int32_t words[5];
  int32_t size_filter;
  int32_t size_mode;    // 0 normalised, else pixels
  IvsBox min_box;
  IvsBox max_box;
  int32_t vertex_num;
  IvsPoint vertex[kIvsMaxVertices];
};
static_assert(sizeof(IvsRule) == 184);
static_assert(offsetof(IvsRule, event_type) == 4);
static_assert(offsetof(IvsRule, reset_counter) == 8);
static_assert(offsetof(IvsRule, sensitivity) == 16);
static_assert(offsetof(IvsRule, percentage) == 20);
static_assert(offsetof(IvsRule, direction) == 36);
static_assert(offsetof(IvsRule, words) == 40);
static_assert(offsetof(IvsRule, size_filter) == 60);
static_assert(offsetof(IvsRule, size_mode) == 64);
static_assert(offsetof(IvsRule, min_box) == 68);
static_assert(offsetof(IvsRule, max_box) == 84);
static_assert(offsetof(IvsRule, vertex_num) == 100);
static_assert(offsetof(IvsRule, vertex) == 104);

inline constexpr int kSmdMaxRules = 16;

struct SmdRuleList {
  uint32_t rule_num;  // number of enabled rules
  IvsRule rule[kSmdMaxRules];
};
static_assert(sizeof(SmdRuleList) == 2948);
static_assert(offsetof(SmdRuleList, rule) == 4);
