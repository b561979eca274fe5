// The handle laid into the caller's block: the 88-byte head, then the target records
// (type 1) or the rule engine, the records and the track parser (type 2).
#pragma once

#include <cstddef>
#include <cstdint>

#include "algo/search/ivs_search.h"

inline constexpr int kIvsMaskW = 176;
inline constexpr int kIvsMaskH = 144;

struct IvsPoint16 {
  int16_t x, y, w, h;
};

struct IvsTargetRecord {
  uint8_t block_head[6];  // tag and length of a kept "TGIN" block (type 2)
  uint8_t type;
  uint8_t count;          // points held, at most 60
  uint32_t id;
  uint32_t first_time;    // ms after the base time
  uint32_t last_time;
  IvsPoint16 pt[kIvsRecordPoints];
  uint32_t next;          // 1-based index of the next free record
  uint32_t self;          // this record's 1-based index
  uint32_t state;         // 0 free, 1 in use
};
static_assert(sizeof(IvsTargetRecord) == 512);
static_assert(offsetof(IvsTargetRecord, pt) == 20);

// A rule as the rule engine holds it (pixels at 176 x 144).
struct IvsEngineRule {
  uint8_t used;
  uint8_t ID;
  uint8_t enable;
  uint8_t rule_type;
  uint8_t target_type;
  uint8_t kind;           // event_type: 1 line, 2 enter, 4 leave, 8 stay
  uint16_t count;         // vertices
  int32_t param;          // the rule's direction-or-duration word
  int16_t pt[kIvsMaxVertices][2];
  IvsRule given;          // read back by key 1
};

struct IvsTrackRuleState {
  uint8_t hit_armed;      // line: a new hit may be recorded
  uint8_t alarmed;        // stay: already reported for this track
  uint16_t stay_count;
};

struct IvsEngine {
  uint8_t mask[kIvsSearchRules][kIvsMaskW * kIvsMaskH];
  IvsEngineRule rule[kIvsSearchRules];
  IvsTrackRuleState state[kIvsSearchRules];
  uint32_t eval_on;
};
static_assert(sizeof(IvsEngine) <= 176 * 144 * 8 + 2424 + 2928);

struct IvsTrackParser {
  uint16_t width, height;
  IvsSearchRuleList rules;
  uint8_t motion_on;
  uint16_t motion[3];
  uint8_t colour_on;
  uint32_t colour_class, colour_threshold;
  uint8_t attr_on;
  uint32_t attr_sel[2];
  uint32_t attr_range;
};
static_assert(sizeof(IvsTrackParser) <= 1520);

struct IvsSearchHandle {
  uint32_t tag;
  uint32_t type;
  uint32_t size;
  uint32_t out_size;
  uint32_t used;
  uint32_t records_off;  // from the handle
  uint32_t free_head;
  uint32_t base_time;
  uint32_t engine_off;   // type 2
  uint32_t parser_off;   // type 2
  uint32_t time_offset, second_word, time_window;
  uint32_t user;
  uint32_t last_hit_ms, last_hit_s;
  uint32_t block_s;
  uint16_t block_ms;
  uint16_t pad;
  union {
    uint8_t* out;
    uint64_t out_word;
  };
  union {
    IvsHitCallback callback;
    uint64_t callback_word;
  };
};
static_assert(sizeof(IvsSearchHandle) == 88);

inline IvsTargetRecord* IvsRecords(IvsSearchHandle* h) {
  return reinterpret_cast<IvsTargetRecord*>(reinterpret_cast<uint8_t*>(h) + h->records_off);
}
inline IvsEngine* IvsEngineOf(IvsSearchHandle* h) {
  return reinterpret_cast<IvsEngine*>(reinterpret_cast<uint8_t*>(h) + h->engine_off);
}
inline IvsTrackParser* IvsParserOf(IvsSearchHandle* h) {
  return reinterpret_cast<IvsTrackParser*>(reinterpret_cast<uint8_t*>(h) + h->parser_off);
}

bool IvsHandleOk(const IvsSearchHandle* h);

// The record pool: 1-based free list over 60 records.
void IvsResetRecords(IvsSearchHandle* h);
// Takes the head of the free list (null when none or corrupt; *corrupt says which).
IvsTargetRecord* IvsTakeRecord(IvsSearchHandle* h, bool* corrupt);
void IvsFreeRecord(IvsSearchHandle* h, IvsTargetRecord* r);
bool IvsRecordCorrupt(const IvsTargetRecord& r);

// Type-specific input.
uint32_t IvsBuilderInput(IvsSearchHandle* h, const IvsIndexInput& in);
uint32_t IvsMatcherInput(IvsSearchHandle* h, const IvsSearchInput& in, uint32_t length);

// Rule engine and track parser set-up (checks first, then takes; 1 or a refusal).
uint32_t IvsEngineCheckRules(const IvsSearchRuleList& list);
void IvsEngineTakeRules(IvsEngine* e, const IvsSearchRuleList& list);
