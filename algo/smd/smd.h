// Smart motion detection: one small grey picture a frame in, the tracked moving
// targets, at most one line or region alarm, the attention level and now and then a
// finished track (as an index block) out.
//
// GetMemSize, Create into the caller's block, SetConfig / GetConfig by key, Process
// once a frame. No allocation, no threads, no global state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "algo/ivs_rule.h"
#include "algo/mem_tab.h"
#include "core/wire/sys_time.h"

using LibResult = uint32_t;
inline constexpr LibResult kSmdOk = 1;
inline constexpr LibResult kSmdErrSize = 0x80000000;     // picture size not accepted
inline constexpr LibResult kSmdErrLength = 0x80000001;   // length, block or scratch
inline constexpr LibResult kSmdErrNull = 0x80000002;
inline constexpr LibResult kSmdErrKey = 0x80000003;      // key, parameter id or value
inline constexpr LibResult kSmdErrId = 0x80000004;       // rule or region ID
inline constexpr LibResult kSmdErrPolygon = 0x80000005;
inline constexpr LibResult kSmdErrSizeBox = 0x80000006;
inline constexpr LibResult kSmdErrRule = 0x80000007;
inline constexpr LibResult kSmdErrInternal = 0x80000008;

inline constexpr uint32_t kSmdVersion = 0x04051CC5;  // 1.0.5 of 2014-06-05

enum SmdKey : uint32_t {
  SMD_KEY_RULES = 1,      // Get: SmdRuleList
  SMD_KEY_PARAM = 2,      // SmdParam
  SMD_KEY_SHIELD = 4,     // Get: SmdShieldList
  SMD_KEY_RESET = 5,      // Set: no record
  SMD_KEY_SET_SHIELD = 6, // Set: SmdShieldList
  SMD_KEY_VERSION = 7,    // Get: one word
  SMD_KEY_SET_RULES = 11, // Set: SmdRuleList
};

struct SmdPicture {
  uint16_t image_width;
  uint16_t image_height;
  uint16_t frame_rate;     // not read
  uint16_t dsp_plat_type;  // not read
  uint32_t format;         // not read
  SysTime time;            // the eighth field carries the milliseconds
  const uint8_t* plane[3];  // grey plane; second (must not be null, not read); third
};
static_assert(offsetof(SmdPicture, time) == 12);
static_assert(offsetof(SmdPicture, plane) == (sizeof(void*) == 4 ? 28 : 32));

struct SmdParam {
  uint32_t id;
  int32_t value;
};
static_assert(sizeof(SmdParam) == 8);

inline constexpr int kSmdMaxShields = 4;

struct SmdShieldRegion {
  uint8_t ID;  // 1 .. 4
  uint8_t enable;
  uint8_t zero[2];
  int32_t vertex_num;  // 3 .. 10
  IvsPoint vertex[kIvsMaxVertices];
};
static_assert(sizeof(SmdShieldRegion) == 88);

struct SmdShieldList {
  uint32_t count;  // number of enabled regions
  SmdShieldRegion region[kSmdMaxShields];
};
static_assert(sizeof(SmdShieldList) == 356);
static_assert(offsetof(SmdShieldList, region) == 4);

inline constexpr int kSmdMaxTargets = 30;

struct SmdTarget {
  uint32_t id;
  uint8_t kind;        // always 3
  uint8_t alarm_bits;  // bit r: the rule in slot r alarmed for this target
  uint8_t pad[6];
  IvsBox box;          // left, top, width, height normalised
};
static_assert(sizeof(SmdTarget) == 28);
static_assert(offsetof(SmdTarget, box) == 12);

struct SmdPolygon {
  int32_t vertex_num;
  IvsPoint vertex[kIvsMaxVertices];
};
static_assert(sizeof(SmdPolygon) == 84);

struct SmdResult {
  uint8_t alarm;  // 1: an alarm is reported this frame
  uint8_t zero;
  uint8_t pad0[6];
  uint8_t rule_id;
  uint8_t rule_type;
  uint8_t pad1[6];
  uint32_t event_type;
  int32_t rule_words[6];  // the rule's words at offsets 36 .. 56
  SmdPolygon polygon;
  uint32_t target_id;
  uint8_t pad2[8];
  IvsBox target_box;
  uint8_t target_num;
  uint8_t pad3[7];
  SmdTarget target[kSmdMaxTargets];
  uint8_t track_ready;  // 1: a finished track is announced this frame
  uint8_t pad4[3];
  // The announced SmdTrackBlock as its offset inside the instance plus 1 (0: none),
  // the same on every build; SmdTrackBlockOf resolves it.
  uint32_t p_metadata_index;
  uint32_t track_start_sec;
  uint16_t track_start_ms;
  uint8_t attention;
  uint8_t pad5;
};
static_assert(sizeof(SmdResult) == 1020);
static_assert(offsetof(SmdResult, rule_id) == 8);
static_assert(offsetof(SmdResult, event_type) == 16);
static_assert(offsetof(SmdResult, rule_words) == 20);
static_assert(offsetof(SmdResult, polygon) == 44);
static_assert(offsetof(SmdResult, target_id) == 128);
static_assert(offsetof(SmdResult, target_box) == 140);
static_assert(offsetof(SmdResult, target_num) == 156);
static_assert(offsetof(SmdResult, target) == 164);
static_assert(offsetof(SmdResult, track_ready) == 1004);
static_assert(offsetof(SmdResult, p_metadata_index) == 1008);
static_assert(offsetof(SmdResult, track_start_sec) == 1012);
static_assert(offsetof(SmdResult, track_start_ms) == 1016);
static_assert(offsetof(SmdResult, attention) == 1018);

struct SmdHandle;

LibResult ZEVSMD_GetMemSize(const SmdPicture* picture, uint32_t* size);
LibResult ZEVSMD_Create(const SmdPicture* picture, MemTab* block, SmdHandle** handle);
LibResult ZEVSMD_Process(SmdHandle* handle, const SmdPicture* picture,
                         const int32_t* frame_time, uint32_t unused, SmdResult* result,
                         int32_t result_length);
LibResult ZEVSMD_SetConfig(SmdHandle* handle, uint32_t key, void* record, int32_t length);
LibResult ZEVSMD_GetConfig(SmdHandle* handle, uint32_t key, void* record, int32_t length);

// The track block announced in `result` by the last Process call of `handle` (bytes 4-5
// give its length), or null when none is announced.
const uint8_t* SmdTrackBlockOf(const SmdHandle* handle, const SmdResult* result);
