// ZEVFD: face detection in 8-bit grey pictures. Finds faces with an LBP cascade,
// follows them with stable ids, keeps to one rule region and up to four shield
// regions, and writes search-index records when a face leaves.
//
// GetMemSize, Create into the caller's one block, SetConfig / GetConfig by key,
// Process once per frame; ProcessCmd for single requests. Allocates nothing, prints
// nothing, owns no thread. Record sizes are those of a 32-bit target; on a 64-bit
// host every record holding a pointer is as long as its struct (sizeof), the fields
// before the pointer keeping their offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "algo/ivs_rule.h"

using LibResult = uint32_t;
inline constexpr LibResult kFdOk = 1;
inline constexpr LibResult kFdErrSize = 0x80000000;      // picture size refused
inline constexpr LibResult kFdErrLength = 0x80000001;    // length, block size, alignment
inline constexpr LibResult kFdErrNull = 0x80000002;
inline constexpr LibResult kFdErrValue = 0x80000003;     // format, key, parameter
inline constexpr LibResult kFdErrId = 0x80000004;
inline constexpr LibResult kFdErrPolygon = 0x80000005;
inline constexpr LibResult kFdErrFaceSize = 0x80000006;
inline constexpr LibResult kFdErrRule = 0x80000007;
inline constexpr LibResult kFdErrRuleCount = 0x80000008;
inline constexpr LibResult kFdErrFaceBox = 0x80000018;
inline constexpr LibResult kFdErrNoFace = 0x8000001E;

inline constexpr uint32_t kFdVersion = 0x04231D50;
inline constexpr int kFdMaxSide = 2560;
inline constexpr int kFdMaxFaces = 30;

struct SysTime {
  uint16_t year, month, weekday, day, hour, minute, second, millisecond;
};

struct FdImage {
  uint16_t width;   // <= 2560, multiple of 16
  uint16_t height;  // <= 2560
  uint16_t unused;  // the caller's frame rate
  uint32_t format;  // 0 = 8-bit grey
  SysTime time;
  const uint8_t* data;  // 16-byte aligned, width x height bytes
};

struct MemTab {
  uint32_t size;
  uint32_t alignment;
  void* base;
};

struct FdFace {
  uint32_t id;
  uint16_t zero0;
  uint8_t confidence;  // 0-100
  uint8_t zero1;
  uint32_t score;      // IEEE single bits, 0xFFFFFFFF = no score
  float x, y, w, h;    // normalised to the picture
};
static_assert(sizeof(FdFace) == 28);
inline constexpr uint32_t kFdNoScore = 0xFFFFFFFF;

struct FdResult {
  uint8_t face_count;
  uint8_t appended_count;
  uint8_t zero0[6];
  FdFace face[kFdMaxFaces];
  uint32_t record_start_sec;   // 848
  uint16_t record_start_ms;    // 852
  uint8_t has_record;          // 854
  uint8_t zero1;               // 855
  const uint8_t* record;       // 856: FdSearchRecord, valid until the next call
};
static_assert(offsetof(FdResult, face) == 8);
static_assert(offsetof(FdResult, record_start_sec) == 848);
static_assert(offsetof(FdResult, has_record) == 854);
static_assert(offsetof(FdResult, record) == 856);
static_assert(sizeof(void*) != 4 || sizeof(FdResult) == 860);

struct FdLibInsideParam {
  uint32_t id;
  int32_t value;
};
static_assert(sizeof(FdLibInsideParam) == 8);

inline constexpr int kFdMaxListParams = 200;
struct FdParamList {
  uint32_t count;
  FdLibInsideParam param[kFdMaxListParams];
};
static_assert(sizeof(FdParamList) == 1604);

inline constexpr int kFdMaxRules = 8;
struct FdRuleList {
  uint32_t count;
  IvsRule rule[kFdMaxRules];
};
static_assert(sizeof(FdRuleList) == 1476);
static_assert(offsetof(FdRuleList, rule) == 4);

inline constexpr int kFdMaxVertices = 10;
inline constexpr int kFdMaxShields = 4;
struct FdShieldRegion {
  uint8_t ID;
  uint8_t enable;
  uint8_t zero[2];
  uint32_t vertex_num;
  float vertex[kFdMaxVertices][2];
};
static_assert(sizeof(FdShieldRegion) == 88);
struct FdShieldRegionList {
  uint32_t count;
  FdShieldRegion region[kFdMaxShields];
};
static_assert(sizeof(FdShieldRegionList) == 356);

using FdCallbackFn = void (*)(void* block, uint32_t length, uint32_t user);
struct FdCallbackCfg {
  uint32_t tag;   // low 16 bits go into every block
  uint32_t user;
  FdCallbackFn fn;
};
static_assert(sizeof(void*) != 4 || sizeof(FdCallbackCfg) == 12);

inline constexpr int kFdMaxHits = 5000;
struct FdHitBox {
  int32_t x, y, w, h;
};
struct FdCallbackBlock {
  uint32_t length;  // 80,016 for kind 1, 16 for kind 2
  uint16_t zero0;
  uint16_t tag;
  uint16_t kind;    // 1 raw window hits, 2 detection mask
  uint16_t zero1;
  uint32_t value;   // kind 1: hit count; kind 2: mask address (low 32 bits)
  FdHitBox hit[kFdMaxHits];
};
static_assert(sizeof(FdCallbackBlock) == 80016);
static_assert(offsetof(FdCallbackBlock, hit) == 16);

// Configuration keys.
enum : uint32_t {
  FD_KEY_RULES = 1,
  FD_KEY_PARAM = 2,
  FD_KEY_PARAM_LIST = 3,
  FD_KEY_RESET_SHIELD = 4,  // Set: reset parameters; Get: shield regions
  FD_KEY_SHIELD = 6,
  FD_KEY_VERSION = 7,
  FD_KEY_CALLBACK = 10,
};

// Single requests of ZEVFD_ProcessCmd.
enum : uint32_t {
  FD_CMD_DETECT = 0x4001,
  FD_CMD_BRIGHTNESS = 0x4002,
  FD_CMD_LANDMARKS = 0x4003,
};

struct FdHandle;

LibResult ZEVFD_GetMemSize(const FdImage* picture, MemTab* out);
LibResult ZEVFD_Create(const FdImage* picture, MemTab* block, FdHandle** handle);
LibResult ZEVFD_Process(FdHandle* handle, const FdImage* picture, const uint32_t* frame_word,
                        uint32_t unused, FdResult* result, int32_t result_length);
LibResult ZEVFD_SetConfig(FdHandle* handle, uint32_t key, const void* record, int32_t length);
LibResult ZEVFD_GetConfig(FdHandle* handle, uint32_t key, void* record, int32_t length);
LibResult ZEVFD_ProcessCmd(FdHandle* handle, uint32_t request, const void* input,
                           int32_t input_length, void* output, int32_t output_length);

// Request records of ZEVFD_ProcessCmd (pointers native; sizes for a 32-bit target
// in the asserts, sizeof elsewhere).
struct FdCmdDetectIn {
  uint32_t width;        // <= 4096
  uint32_t height;       // <= 4096
  uint32_t sensitivity;  // 1-5, mapped through parameter 1's table
  FdRuleList rules;
  const uint8_t* data;
  int32_t* integral;
  uint32_t integral_size;  // bytes, at least (width + 1) x (height + 1) x 4
};
static_assert(offsetof(FdCmdDetectIn, rules) == 12);
static_assert(offsetof(FdCmdDetectIn, data) == 1488);
static_assert(sizeof(void*) != 4 || sizeof(FdCmdDetectIn) == 1500);
inline constexpr int32_t kFdCmdDetectOut = 848;  // the first 848 bytes of an FdResult

struct FdCmdBrightnessOut {
  uint32_t one;
  uint32_t has_faces;
  uint8_t brightness_ref;  // inside parameter 3
  uint8_t face_mean;
  uint8_t search_mean;
  uint8_t thirty;
};
static_assert(sizeof(FdCmdBrightnessOut) == 12);

struct FdCmdLandmarksIn {
  const uint8_t* data;
  uint32_t width, height;
  const FdFace* face;
  int32_t* integral;
  uint32_t integral_size;
};
static_assert(sizeof(void*) != 4 || sizeof(FdCmdLandmarksIn) == 24);

struct FdCmdLandmarksOut {
  float point[9][2];  // normalised to the picture
  uint8_t zero[88];
  uint32_t count;     // 9; 0 on failure
  uint32_t zero1;
  double score;
};
static_assert(offsetof(FdCmdLandmarksOut, count) == 160);
static_assert(offsetof(FdCmdLandmarksOut, score) == 168);
static_assert(sizeof(FdCmdLandmarksOut) == 176);
