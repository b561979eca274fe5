// The index builder: one "TGIN" block per track segment of up to 60 points.
#include <cmath>
#include <cstring>

#include "algo/search/search_handle.h"
#include "core/wire/le.h"

namespace {

// Normalised coordinate x 1,000, truncated toward zero (kept within 16 bits).
int16_t Milli(float v) {
  const float m = v * 1000.0f;
  // The negated test also catches NaN, which becomes 0. Casting NaN or an out-of-range float to an
  // integer would be undefined.
  if (!(m > -32768.0f)) return m != m ? 0 : -32768;
  if (m > 32767.0f) return 32767;
  return static_cast<int16_t>(m);
}

// Frees the record whether or not the block fits, so on kIvsErrRoom its points are lost and the
// caller must not use the record again.
uint32_t WriteBlock(IvsSearchHandle* h, IvsTargetRecord* r) {
  const uint32_t n = r->count;
  const uint32_t need = 20 + 8 * n;
  uint32_t rc = kIvsOk;
  // The first test keeps the subtraction from wrapping. A full record of 60 points needs 20 + 480
  // = 500 bytes.
  if (h->used > h->out_size || need > h->out_size - h->used) {
    rc = kIvsErrRoom;
  } else {
    uint8_t* p = h->out + h->used;
    std::memcpy(p, "TGIN", 4);
    // Counts the bytes after this field: 14 of header plus the points, so 494 for 60 points.
    // ParseTgin refuses a block where it differs.
    wire::WrLe16(p + 4, static_cast<uint16_t>(8 * n + 14));
    p[6] = r->type;
    p[7] = static_cast<uint8_t>(n);
    wire::WrLe32(p + 8, r->id);
    wire::WrLe32(p + 12, r->first_time);
    wire::WrLe32(p + 16, r->last_time);
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t* q = p + 20 + 8 * i;
      wire::WrLe16(q, static_cast<uint16_t>(r->pt[i].x));
      wire::WrLe16(q + 2, static_cast<uint16_t>(r->pt[i].y));
      wire::WrLe16(q + 4, static_cast<uint16_t>(r->pt[i].w));
      wire::WrLe16(q + 6, static_cast<uint16_t>(r->pt[i].h));
    }
    h->used += need;
  }
  IvsFreeRecord(h, r);
  return rc;
}

// Writes and frees every record in use whose last time is not `now`.
uint32_t Flush(IvsSearchHandle* h, uint32_t now) {
  IvsTargetRecord* rec = IvsRecords(h);
  uint32_t rc = kIvsOk;
  for (int k = 0; k < kIvsRecords; ++k) {
    IvsTargetRecord& r = rec[k];
    if (IvsRecordCorrupt(r)) return kIvsErr;
    // A track seen in the current input has last_time equal to now and stays open; the others have
    // ended.
    if (r.state == 1 && r.last_time != now) {
      const uint32_t w = WriteBlock(h, &r);
      if (w != kIvsOk) rc = w;
    }
  }
  return rc;
}

IvsPoint16 PointOf(const IvsTarget& t) { return {Milli(t.x), Milli(t.y), Milli(t.w), Milli(t.h)}; }

}  // namespace

uint32_t IvsBuilderInput(IvsSearchHandle* h, const IvsIndexInput& in) {
  if (!h->out || in.targets.count > 30) return kIvsErr;
  if (h->base_time == 0xFFFFFFFF) h->base_time = in.time_ms;
  const uint32_t now = in.time_ms - h->base_time;
  IvsTargetRecord* rec = IvsRecords(h);
  uint32_t rc = kIvsOk;
  for (int i = 0; i < in.targets.count; ++i) {
    const IvsTarget& t = in.targets.target[i];
    IvsTargetRecord* found = nullptr;
    for (int k = 0; k < kIvsRecords && !found; ++k)
      if (rec[k].state == 1 && rec[k].id == t.id) found = &rec[k];
    if (found) {
      if (found->count >= kIvsRecordPoints) {
        rc = kIvsErr;
        continue;
      }
      found->pt[found->count++] = PointOf(t);
      found->last_time = now;
      rc = kIvsOk;
      // WriteBlock frees the full record, so the next point with this id takes a new record and
      // starts a new block.
      if (found->count == kIvsRecordPoints) rc = WriteBlock(h, found);
      continue;
    }
    bool corrupt = false;
    IvsTargetRecord* r = IvsTakeRecord(h, &corrupt);
    if (!r) {
      rc = corrupt ? kIvsErr : kIvsErrRoom;
      continue;
    }
    r->id = t.id;
    r->type = t.type;
    r->first_time = r->last_time = now;
    r->count = 1;
    r->pt[0] = PointOf(t);
    rc = kIvsOk;
  }
  if (rc == kIvsOk) rc = Flush(h, now);
  if (in.period_end == 1) {
    // Records touched by this input carry now, so passing now + 1 makes Flush write them as well.
    uint32_t end = Flush(h, now + 1);
    if (end == kIvsOk && h->used > 0) {
      if (h->used > h->out_size || h->out_size - h->used < 4) {
        end = kIvsErrRoom;
      } else {
        std::memcpy(h->out + h->used, "IIII", 4);
        h->used += 4;
      }
    }
    if (rc == kIvsOk) rc = end;
    IvsResetRecords(h);
    // Times in the next period count from this input.
    h->base_time = in.time_ms;
  }
  return rc;
}
