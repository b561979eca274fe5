// Rules built in one call: for tests, tools and benchmarks that set up rule lists.
#pragma once

#include "algo/ivs_rule.h"

// An enabled line-crossing rule from a to b, to be taken now.
inline IvsRule IvsMakeLine(uint8_t id, IvsPoint a, IvsPoint b, int32_t direction,
                           int32_t sensitivity = 50) {
  IvsRule r{};
  r.ID = id;
  r.enable = 1;
  r.event_type = 1;
  r.update_rule = 1;
  r.sensitivity = sensitivity;
  r.direction = direction;
  r.vertex_num = 2;
  r.vertex[0] = a;
  r.vertex[1] = b;
  return r;
}

// An enabled rectangular region rule (corners clockwise from the top left).
inline IvsRule IvsMakeRegion(uint8_t id, float left, float top, float right, float bottom,
                             int32_t duration, int32_t percentage = 1, int32_t sensitivity = 50,
                             uint32_t event_type = 8) {
  IvsRule r{};
  r.ID = id;
  r.enable = 1;
  r.rule_type = 1;
  r.event_type = event_type;
  r.update_rule = 1;
  r.sensitivity = sensitivity;
  r.percentage = percentage;
  r.direction = duration;
  r.vertex_num = 4;
  r.vertex[0] = {left, top};
  r.vertex[1] = {right, top};
  r.vertex[2] = {right, bottom};
  r.vertex[3] = {left, bottom};
  return r;
}
