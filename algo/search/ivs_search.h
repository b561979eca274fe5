// Smart search: a type-1 handle writes a trajectory index ("XDNI" head, one "TGIN"
// block per track segment) from the motion detector's target lists; a type-2 handle
// searches index streams and search-index blocks by rule and reports hit times through
// a callback. Plus a stateless colour classifier. No allocation, no threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "algo/ivs_rule.h"

inline constexpr uint32_t kIvsOk = 1;
inline constexpr uint32_t kIvsErr = 0x80000000;        // bad handle, input or records
inline constexpr uint32_t kIvsErrRoom = 0x80000001;    // block, record pool or buffer full
inline constexpr uint32_t kIvsErrType = 0x80000002;
inline constexpr uint32_t kIvsErrSizing = 0x80000003;
inline constexpr uint32_t kIvsErrRuleId = 0x80000004;
inline constexpr uint32_t kIvsErrRuleShape = 0x80000005;
inline constexpr uint32_t kIvsErrRuleParam = 0x80000007;

inline constexpr uint32_t kIvsTag = 0x12345678;
inline constexpr uint32_t kIvsBuilderMemSize = 31832;
inline constexpr uint32_t kIvsMatcherMemSize = 240752;
inline constexpr uint32_t kIvsBuilderMinBlock = 30808;  // head and 60 records
inline constexpr uint32_t kIvsInputSize = 860;          // type-1 input record
inline constexpr int kIvsRecords = 60;
inline constexpr int kIvsRecordPoints = 60;
inline constexpr int kIvsSearchRules = 8;

enum IvsSearchKey : uint32_t {
  IVS_KEY_RULES = 1,         // IvsSearchRuleList, 1,476 bytes
  IVS_KEY_MOTION = 4099,     // 8 bytes
  IVS_KEY_COLOUR = 4100,     // 8 bytes
  IVS_KEY_ATTRIBUTE = 4101,  // 12 bytes
  IVS_KEY_CLEAR = 4102,      // any length, buffer may be null
};

// The 8-rule list of the search matcher (the face detector's rule-list layout).
struct IvsSearchRuleList {
  uint32_t rule_num;
  IvsRule rule[kIvsSearchRules];
};
static_assert(sizeof(IvsSearchRuleList) == 1476);

struct IvsTarget {
  uint32_t id;
  uint8_t type;
  uint8_t pad[7];
  float x, y, w, h;  // normalised box
};
static_assert(sizeof(IvsTarget) == 28);

struct IvsTargetList {
  uint8_t count;  // at most 30
  uint8_t pad[7];
  IvsTarget target[30];
};
static_assert(sizeof(IvsTargetList) == 848);

// Type-1 input: one frame's target list.
struct IvsIndexInput {
  uint32_t time_ms;
  uint32_t unused;
  uint32_t period_end;  // 1: the index period ends with this frame
  IvsTargetList targets;
};
static_assert(sizeof(IvsIndexInput) == kIvsInputSize);

// Type-2 input: the data to search and its three words.
struct IvsSearchInput {
  const uint8_t* data;
  uint32_t time_offset;  // added to the times of "TGIN" blocks
  uint32_t second_word;  // added to the seconds of their hit times
  uint32_t time_window;  // a block ending before it is not kept for joining
};

// Hit time: milliseconds, then seconds.
using IvsHitCallback = void (*)(const uint32_t* hit, uint32_t user, uint32_t ms);

struct IvsSearchHandle;

uint32_t IVSSEARCH_GetMemSize(uint32_t type, uint32_t* size);
uint32_t IVSSEARCH_Create(IvsSearchHandle** handle, uint32_t type, void* block, uint32_t size);
uint32_t IVSSEARCH_InitIndexBuf(IvsSearchHandle* h, uint8_t* buffer, uint32_t length);
uint32_t IVSSEARCH_GetInfo(IvsSearchHandle* h, uint8_t** buffer, uint32_t* length);
uint32_t IVSSEARCH_SetTimeCallback(IvsSearchHandle* h, uint32_t enable, IvsHitCallback cb,
                                   uint32_t user);
uint32_t IVSSEARCH_SetConfig(IvsSearchHandle* h, uint32_t key, const void* buffer,
                             uint32_t length);
// Read-back of the rule engine: key 1 fills a 1,476-byte rule list; other keys do
// nothing and return 1.
uint32_t IVSSEARCH_GetConfig(IvsSearchHandle* h, uint32_t key, void* buffer, uint32_t length);
uint32_t IVSSEARCH_InputData(IvsSearchHandle* h, const void* input, uint32_t length);
// One field of a track block: the request names the field and the block; the result
// receives a copy of the field (when it fits its data area), its length and whether it
// was found.
struct IvsFieldRequest {
  uint32_t code;          // 1..8, 4097..4100, 12289..12306
  const uint8_t* block;   // a track block ("TGG", version 0x10)
  uint32_t length;        // bytes of the block
};
struct IvsFieldResult {
  uint8_t* data;
  uint32_t capacity;
  uint32_t length;
  uint32_t found;
};
uint32_t IVSSEARCH_GetBlockField(IvsSearchHandle* h, uint32_t key, const IvsFieldRequest* request,
                                 IvsFieldResult* result);

uint32_t IVSSEARCH_GetColorClass(int32_t red, int32_t green, int32_t blue, uint32_t* cls);

// Colour tables (fixed-point hue).
extern const std::array<int32_t, 256> RVS_div_table;      // 255 x 4096 / i, rounded
extern const std::array<int32_t, 256> RVS_hdiv_table180;  // 30 x 4096 / i, rounded
extern const std::array<uint8_t, 180> ISR_COLOR_INDEX_TAB;
extern const std::array<uint8_t, 5> ISE_S_MIN_TAB;
extern const std::array<uint8_t, 5> ISE_V_MIN_TAB;
