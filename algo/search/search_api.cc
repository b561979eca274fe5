/*
 * Lays a handle, its record pool and, for type 2, a rule engine and a track parser into one block
 * supplied by the caller, then routes settings, input and results to them. IVSSEARCH_Create stamps
 * a tag, and the calls on an existing handle check it first. Type 1 needs IVSSEARCH_InitIndexBuf
 * before any input, since the builder refuses to run without an output buffer; IVSSEARCH_GetInfo
 * then hands back what was written. Type 2 takes its settings through IVSSEARCH_SetConfig, which
 * feeds engine and parser alike. Both types draw records from the same kind of free list, linked
 * by 1-based indices.
 */
#include <cstring>

#include "algo/search/search_handle.h"
#include "core/wire/le.h"

namespace {

constexpr uint32_t kHeadSize = sizeof(IvsSearchHandle);

// Rounds up to a multiple of 16: the 88-byte head gives 103 & ~15 = 96.
uint32_t Align16(uint32_t v) { return (v + 15u) & ~15u; }

}  // namespace

bool IvsHandleOk(const IvsSearchHandle* h) { return h && h->tag == kIvsTag; }

// A next of 0 is valid, as it ends the free list; indices run from 1 to kIvsRecords.
bool IvsRecordCorrupt(const IvsTargetRecord& r) {
  return r.state > 1 || r.self > kIvsRecords || r.next > kIvsRecords;
}

void IvsResetRecords(IvsSearchHandle* h) {
  IvsTargetRecord* rec = IvsRecords(h);
  for (uint32_t k = 1; k <= kIvsRecords; ++k) {
    IvsTargetRecord& r = rec[k - 1];
    std::memset(&r, 0, sizeof r);
    r.self = k;
    r.next = k < kIvsRecords ? k + 1 : 0;
  }
  h->free_head = 1;
}

IvsTargetRecord* IvsTakeRecord(IvsSearchHandle* h, bool* corrupt) {
  *corrupt = false;
  // An empty list is not corruption. The callers turn null with *corrupt false into kIvsErrRoom,
  // and null with it true into kIvsErr.
  if (h->free_head == 0) return nullptr;
  if (h->free_head > kIvsRecords) {
    *corrupt = true;
    return nullptr;
  }
  IvsTargetRecord& r = IvsRecords(h)[h->free_head - 1];
  // A record at the head of the free list must itself be free; one marked in use means that the
  // list is damaged, and handing it out would overwrite a live track.
  if (IvsRecordCorrupt(r) || r.state != 0) {
    *corrupt = true;
    return nullptr;
  }
  h->free_head = r.next;
  r.state = 1;
  return &r;
}

// Pushes the record on the front of the list, so it is the next one taken. The id and points stay
// in memory, and only state 0 keeps the searches by id from finding them.
void IvsFreeRecord(IvsSearchHandle* h, IvsTargetRecord* r) {
  r->state = 0;
  r->count = 0;
  r->next = h->free_head;
  h->free_head = r->self;
}

uint32_t IVSSEARCH_GetMemSize(uint32_t type, uint32_t* size) {
  if (!size) return kIvsErr;
  if (type == 1) {
    *size = kIvsBuilderMemSize;
  } else if (type == 2) {
    *size = kIvsMatcherMemSize;
  } else {
    *size = 0;
    return kIvsErrType;
  }
  return kIvsOk;
}

uint32_t IVSSEARCH_Create(IvsSearchHandle** handle, uint32_t type, void* block, uint32_t size) {
  // Cleared before the checks so that a failed call leaves the caller with null, not a stale
  // pointer.
  if (handle) *handle = nullptr;
  if (!handle || !block || size == 0) return kIvsErr;
  if (type != 1 && type != 2) return kIvsErrType;
  // For type 2 the order is head, engine, records, parser, each part starting at a multiple of 16
  // from the block's start: the engine begins at 96, not 88.
  uint32_t records_off = Align16(kHeadSize), engine_off = 0, parser_off = 0;
  if (type == 2) {
    engine_off = Align16(kHeadSize);
    records_off = Align16(engine_off + static_cast<uint32_t>(sizeof(IvsEngine)));
    parser_off = Align16(records_off + kIvsRecords * sizeof(IvsTargetRecord));
    // The parser area is a fixed 1536 bytes, which covers the 1520 that the static_assert on
    // IvsTrackParser allows.
    if (size < parser_off + 1536) return kIvsErrRoom;
  } else if (size < kIvsBuilderMinBlock) {
    return kIvsErrRoom;
  }
  auto* h = static_cast<IvsSearchHandle*>(block);
  std::memset(h, 0, kHeadSize);
  h->tag = kIvsTag;
  h->type = type;
  h->size = size;
  // Type 1 puts its records straight after the head, at 88, and does not use the aligned offset.
  h->records_off = type == 1 ? kHeadSize : records_off;
  // All ones means that no base time is set yet; the builder replaces it with the time of its
  // first input.
  h->base_time = 0xFFFFFFFF;
  h->last_hit_ms = h->last_hit_s = 0xFFFFFFFF;
  h->out = nullptr;
  h->callback = nullptr;
  if (type == 2) {
    h->engine_off = engine_off;
    h->parser_off = parser_off;
    std::memset(IvsEngineOf(h), 0, sizeof(IvsEngine));
    IvsEngineOf(h)->eval_on = 1;
    std::memset(IvsParserOf(h), 0, 1536);
    IvsParserOf(h)->width = kIvsMaskW;
    IvsParserOf(h)->height = kIvsMaskH;
  }
  // Must follow the assignment of records_off, because IvsRecords finds the pool through it.
  IvsResetRecords(h);
  *handle = h;
  return kIvsOk;
}

uint32_t IVSSEARCH_InitIndexBuf(IvsSearchHandle* h, uint8_t* buffer, uint32_t length) {
  if (!IvsHandleOk(h) || h->type != 1 || !buffer || length < 512) return kIvsErr;
  // Bytes 4 and 5 hold 0x0006, high byte first. The stream reader adds 6 to that value and gets
  // 12, the size of this head.
  static constexpr uint8_t kHead[12] = {'X', 'D', 'N', 'I', 0x00, 0x06,
                                        0x00, 0x01, 0x12, 0x20, 0xFF, 0xFF};
  std::memcpy(buffer, kHead, sizeof kHead);
  // Only the pointer is kept, so the buffer must outlive the inputs that write to it.
  h->out = buffer;
  h->out_size = length;
  h->used = sizeof kHead;
  return kIvsOk;
}

uint32_t IVSSEARCH_GetInfo(IvsSearchHandle* h, uint8_t** buffer, uint32_t* length) {
  if (!IvsHandleOk(h) || !buffer || !length) return kIvsErr;
  *buffer = h->out;
  *length = h->used;
  // The next block is written from the start of the same buffer, so the caller must use or copy
  // these bytes before giving more input.
  h->used = 0;
  return kIvsOk;
}

uint32_t IVSSEARCH_SetTimeCallback(IvsSearchHandle* h, uint32_t enable, IvsHitCallback cb,
                                   uint32_t user) {
  if (!IvsHandleOk(h) || !cb) return kIvsErr;
  if (enable != 1) return 0;
  h->callback = cb;
  h->user = user;
  return kIvsOk;
}

uint32_t IVSSEARCH_InputData(IvsSearchHandle* h, const void* input, uint32_t length) {
  if (!IvsHandleOk(h) || !input || length == 0) return kIvsErr;
  if (h->type == 1) {
    // The record is read whole: a shorter one is refused.
    if (length < kIvsInputSize) return kIvsErr;
    IvsIndexInput in;
    // Copying into a local lets the caller pass input of any alignment.
    std::memcpy(&in, input, sizeof in);
    return IvsBuilderInput(h, in);
  }
  if (h->type == 2) {
    IvsSearchInput in;
    std::memcpy(&in, input, sizeof in);
    return IvsMatcherInput(h, in, length);
  }
  return kIvsErrType;
}

namespace {

// With apply false this only checks the key; with apply true it also stores it. The checks run in
// both passes, so the two cannot disagree about what is valid.
bool ParserTakes(IvsTrackParser* ps, uint32_t key, const uint8_t* b, uint32_t len, bool apply) {
  switch (key) {
    case IVS_KEY_RULES:
      if (len != sizeof(IvsSearchRuleList)) return false;
      if (apply) std::memcpy(&ps->rules, b, sizeof ps->rules);
      return true;
    case IVS_KEY_MOTION: {
      if (len != 8) return false;
      const uint16_t a = wire::RdLe16(b);
      // Read as signed, since the range goes below zero; the store keeps the bits, so -1000 is
      // held as 64536.
      const auto c = static_cast<int16_t>(wire::RdLe16(b + 2));
      const auto d = static_cast<int16_t>(wire::RdLe16(b + 4));
      if (a > 3600 || c < -1000 || c > 2600 || d < 10 || d > 1000) return false;
      if (apply) {
        ps->motion_on = 1;
        ps->motion[0] = a;
        ps->motion[1] = static_cast<uint16_t>(c);
        ps->motion[2] = static_cast<uint16_t>(d);
      }
      return true;
    }
    case IVS_KEY_COLOUR: {
      if (len != 8) return false;
      const uint32_t cls = wire::RdLe32(b);
      if (cls > 7) return false;
      if (apply) {
        ps->colour_on = 1;
        ps->colour_class = cls;
        ps->colour_threshold = wire::RdLe32(b + 4);
      }
      return true;
    }
    case IVS_KEY_ATTRIBUTE: {
      if (len != 12) return false;
      const uint32_t s0 = wire::RdLe32(b), s1 = wire::RdLe32(b + 4);
      if (s0 > 2 || s1 > 2) return false;
      if (apply) {
        ps->attr_on = 1;
        ps->attr_sel[0] = s0;
        ps->attr_sel[1] = s1;
        ps->attr_range = wire::RdLe32(b + 8);
      }
      return true;
    }
    case IVS_KEY_CLEAR:
      if (apply) {
        // Create is the only other place that sets the size, so it has to survive the clearing.
        const uint16_t w = ps->width, hh = ps->height;
        std::memset(ps, 0, sizeof *ps);
        ps->width = w;
        ps->height = hh;
      }
      return true;
    default:
      return false;
  }
}

// The engine's side of a key: its length check, then what it would take.
bool EngineTakes(IvsEngine* e, uint32_t key, const uint8_t* b, uint32_t len, bool apply) {
  switch (key) {
    case IVS_KEY_RULES: {
      if (len != sizeof(IvsSearchRuleList)) return false;
      IvsSearchRuleList list;
      std::memcpy(&list, b, sizeof list);
      if (IvsEngineCheckRules(list) != kIvsOk) return false;
      if (apply) IvsEngineTakeRules(e, list);
      return true;
    }
    case IVS_KEY_MOTION: {
      if (len != 8) return false;
      const auto a = static_cast<int16_t>(wire::RdLe16(b)), c = static_cast<int16_t>(wire::RdLe16(b + 2)),
                 d = static_cast<int16_t>(wire::RdLe16(b + 4));
      // ParserTakes refuses a third value below 10, so a motion key that passes both checks leaves
      // eval_on at 0.
      if (apply) e->eval_on = a <= 0 && c <= 0 && d <= 0;
      return true;
    }
    case IVS_KEY_COLOUR:
    case IVS_KEY_ATTRIBUTE:
      if (len != (key == IVS_KEY_COLOUR ? 8u : 12u)) return false;
      // With eval_on at 0, CheckTrack returns before it evaluates any rule. New rules do not turn
      // it back on; IVS_KEY_CLEAR does.
      if (apply) e->eval_on = 0;
      return true;
    case IVS_KEY_CLEAR:
      if (apply) e->eval_on = 1;
      return true;
    default:
      return false;
  }
}

}  // namespace

uint32_t IVSSEARCH_SetConfig(IvsSearchHandle* h, uint32_t key, const void* buffer, uint32_t length) {
  if (!IvsHandleOk(h)) return kIvsErr;
  // IVS_KEY_CLEAR carries no data, so it may come with a null buffer.
  const bool needs_buffer = key == IVS_KEY_RULES || key == IVS_KEY_MOTION ||
                            key == IVS_KEY_COLOUR || key == IVS_KEY_ATTRIBUTE;
  if (needs_buffer && !buffer) return kIvsErr;
  if (h->type != 2) return 0;
  const auto* b = static_cast<const uint8_t*>(buffer);
  IvsEngine* e = IvsEngineOf(h);
  IvsTrackParser* ps = IvsParserOf(h);
  // Both stages check first; only then does either take the key.
  if (!EngineTakes(e, key, b, length, false) || !ParserTakes(ps, key, b, length, false)) return 0;
  EngineTakes(e, key, b, length, true);
  ParserTakes(ps, key, b, length, true);
  return kIvsOk;
}

uint32_t IVSSEARCH_GetConfig(IvsSearchHandle* h, uint32_t key, void* buffer, uint32_t length) {
  if (!IvsHandleOk(h)) return kIvsErr;
  if (key != IVS_KEY_RULES) return kIvsOk;
  if (h->type != 2 || !buffer || length != sizeof(IvsSearchRuleList)) return 0;
  IvsSearchRuleList list{};
  const IvsEngine* e = IvsEngineOf(h);
  for (int s = 0; s < kIvsSearchRules; ++s) {
    // Disabled rules are read back as they were given too, but rule_num counts only the slots in
    // use.
    list.rule[s] = e->rule[s].given;
    list.rule_num += e->rule[s].used;
  }
  std::memcpy(buffer, &list, sizeof list);
  return kIvsOk;
}
