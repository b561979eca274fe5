// The instance laid into the caller's block: every stage's state. Internal to the
// library; the stages share it through these plain structs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "algo/smd/smd.h"

inline constexpr int kSmdMaxBlobs = 60;
inline constexpr int kSmdHistory = 500;
inline constexpr int kSmdRingFrames = 30;
inline constexpr int kSmdRingBlobs = 10;
inline constexpr int kSmdMaxChains = 1500;
inline constexpr int kSmdChainRefs = 30;
inline constexpr int kSmdAlarmQueue = 39;
inline constexpr int kSmdTrackSlots = 200;
inline constexpr int kSmdTrackSamples = 50;
inline constexpr int kSmdTrackQueue = 10;
inline constexpr uint32_t kSmdScratchSize = 28028;
inline constexpr uint32_t kSmdWarmupFrames = 100;

// Settings derived from the parameters (the internal values).
struct SmdSettings {
  int32_t k;             // id 1: background threshold
  int32_t age_step;      // id 2
  int32_t id3_tenths;    // id 3: 0.1 .. 0.7, kept in tenths
  int32_t contrast;      // id 4: 255 or 150
  int32_t id5;
  int32_t speed_div;     // id 6
  int32_t loss_max;      // id 7
  int32_t drift;         // id 8
  int32_t shared_limit;  // id 9
  int32_t id10;
  int32_t second_model;  // id 11
  int32_t traj_point;    // id 12
  int32_t col_split;     // id 13
  int32_t straight;      // id 14
  int32_t id15;
  int32_t var_factor;    // 0x10001
  int32_t t5;            // 0x10002
  int32_t t3;            // 0x10003
  int32_t log_gain;      // 0x10004
  int32_t p10005;
  int32_t seed_window;   // 0x11001
  int32_t p11002;
  int32_t p12001;
  float p13001;
  float p13002;
  int32_t border_rule;   // 0x20000
  int32_t p80000000;
};

// One background model, a plane per word so that the per-pixel loops run in lanes.
struct SmdModel {
  int16_t* m;   // mean, grey x 128
  int16_t* v;   // variance, squared grey x 128
  uint16_t* g;  // age of uninterrupted foreground
};

struct SmdBackground {
  uint32_t n;  // frames since creation or reset, stops at 100
  int32_t ta[256];
  int32_t tb[256];
  uint8_t* logpic;        // N
  SmdModel raw;           // R
  SmdModel logm;          // L
  uint8_t* raw_mask;
  uint8_t* log_mask;
  uint8_t* second_plane;  // per-pixel plane of the column splitting; stays zero
  uint32_t raw_count;
};

struct SmdBlob {
  int16_t cx, cy, hw, hh;
  uint32_t free;    // 1 when made; cleared when two or more targets share it
  uint32_t assoc;   // targets that chose this blob
  uint32_t pixels;
};

struct SmdBlobList {
  uint16_t count;
  SmdBlob blob[kSmdMaxBlobs];
};

struct SmdMotionModel {
  uint32_t mode;
  float pred[6];
  float state[6];
  float gain[12];
  float pcov[36];
  float cov[36];
};
static_assert(sizeof(SmdMotionModel) == 388);

struct SmdTrackHistory {
  uint16_t count;  // up to 500
  uint16_t c1, c2; // up to 499
  int16_t pt[kSmdHistory][2];  // newest first
  uint16_t seed_left, seed_right, seed_top, seed_bottom;
  uint32_t flag;
  uint32_t cls;
};
static_assert(sizeof(SmdTrackHistory) == 2024);

enum SmdTrackFlag : uint16_t {
  SMD_F_LOST = 1,
  SMD_F_BORDER = 2,
  SMD_F_OCCLUDED = 4,
  SMD_F_SHARED = 8,
};

struct SmdTrack {
  uint32_t id;
  uint8_t active;
  uint8_t seen;
  uint8_t shared_count;
  uint16_t lost_now;
  uint16_t flags;
  uint16_t lost_count, border_count, occluded_count;
  uint16_t slot;
  int16_t create_x, create_y;
  int16_t last_x, last_y;
  int16_t prev_x, prev_y, prev_hw, prev_hh;
  int16_t cx, cy;
  uint16_t hw, hh;
  int16_t blob;  // associated blob index, -1 none
  SmdMotionModel model[2];
  SmdTrackHistory hist;
  float shw, shh;  // smoothed half sizes
  uint32_t mass;
  uint16_t value16;  // seed window + 10
  uint8_t moving;
  uint16_t score;
  uint32_t state;  // 1, 2, 3
  uint32_t cls;    // 1, 2, 3
  uint8_t alarm_bits;
  uint8_t touch[kSmdMaxRules];
  uint8_t away[kSmdMaxRules];
  uint32_t reportable;
  uint8_t attention;
};

struct SmdChain {
  uint16_t len;  // references of earlier frames
  int16_t ref[kSmdChainRefs];  // ring copies, newest first
  int16_t cur;   // this frame's blob, -1 none
};

struct SmdTracker {
  uint32_t frame;  // ring position
  SmdBlob ring[kSmdRingFrames * kSmdRingBlobs];
  uint8_t ring_count[kSmdRingFrames];
  uint32_t chain_count;
  SmdChain chain[kSmdMaxChains];
  uint8_t* map;  // learning map, 128 neutral
  uint32_t id_counter;
};

struct SmdPixelPolygon {
  int16_t pt[kIvsMaxVertices][2];
  int32_t count;
};

struct SmdRuleState {
  uint8_t enable;
  uint8_t target_type;
  uint8_t slot;
  int32_t enable_counter;
  uint16_t w, h;
  uint16_t left, right, top, bottom;
  uint8_t* mask;
  SmdPixelPolygon poly;
  uint16_t area;
  uint32_t duration_acc;  // 32 bits: durations reach 100,000 ms
  IvsRule given;          // offsets 16 .. 99 as taken, size boxes in pixels
  int32_t side_pct[kSmdMaxTargets];
  int32_t dir_count[kSmdMaxTargets];
  uint8_t ID;
  uint8_t rule_type;
  uint32_t event_type;
  uint32_t counter[2];
  int32_t words[6];
  SmdPolygon norm;
  uint32_t alarmed[kSmdMaxTargets];
};

struct SmdAlarmRecord {
  uint16_t flag;
  uint8_t rule_id;
  uint8_t rule_type;
  uint32_t event_type;
  uint32_t counter[2];
  int32_t words[6];
  SmdPolygon polygon;
  uint32_t target_id;
  IvsBox box;
};

struct SmdAlarmState {
  uint32_t count;
  SmdAlarmRecord queue[kSmdAlarmQueue];
};

struct SmdShieldState {
  uint32_t count;
  uint8_t ID[kSmdMaxShields];
  uint8_t enable[kSmdMaxShields];
  SmdPixelPolygon poly[kSmdMaxShields];
  uint8_t* mask;
};

struct SmdTrackRecord {
  uint32_t in_use;
  uint32_t id;
  uint32_t start_sec;
  uint16_t start_ms;
  uint32_t duration;
  uint32_t word;
  uint32_t n;
  uint16_t sample[kSmdTrackSamples][4];
};

struct SmdTrackIndex {
  SmdTrackRecord slot[kSmdTrackSlots];
  uint32_t queue_count;
  SmdTrackRecord queue[kSmdTrackQueue];
  SmdTrackRecord popped;
  uint8_t out[36 + 8 * kSmdTrackSamples];
};

struct SmdScratch {
  uint8_t* base;
  uint32_t used;
};

struct SmdHandle {
  uint16_t width, height;
  uint8_t* picture;  // working picture plane
  uint8_t* fg;       // foreground mask
  uint8_t* combined; // clean-up's combined mask
  SmdRuleState* rules;
  SmdShieldState* shield;
  SmdBlobList* blobs;
  SmdTrack* targets;
  int32_t* levels;   // stored levels of ids 1 .. 15 (index by id)
  SmdBackground* bg;
  SmdSettings* settings;
  SmdTracker* tracker;
  uint8_t* unused_planes[3];
  SmdAlarmState* alarms;
  SmdTrackIndex* index;
  uint8_t* scratch_area;
  SmdScratch scratch;
  const uint8_t* grey;  // the caller's plane of the current frame
  SmdAlarmRecord frame_alarm;
};

// Bytes of the caller's block an instance of W x H needs.
constexpr uint32_t SmdMemSize(uint32_t w, uint32_t h) { return 66 * w * h + 454988; }

// A per-frame buffer from the scratch area (16-byte steps, zero-filled), or null when
// the area has run out.
void* SmdScratchAlloc(SmdHandle* h, uint32_t bytes);
