/*
 * Collects each face's boxes over successive frames and turns finished appearances into binary
 * records. FdHistoryUpdate opens entries for new ids, adds this frame's boxes, and queues an entry
 * when it is full or its face is gone. At most one queued appearance then moves through the
 * staging slot into the record buffer per call, so records can trail the faces by several calls.
 * FdHistoryFlush closes everything at once but writes no record itself.
 */
#include "algo/facedet/fd_history.h"

#include <cstring>

namespace {

// Counts days as in a leap year. FdSeconds takes one day off from March onwards in other years.
constexpr int kDaysBefore[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

uint64_t Millis(const SysTime& t) { return uint64_t(FdSeconds(t)) * 1000 + t.millisecond; }

void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

void Queue(FdHistory* h, const FdHistEntry& e) {
  // One slot stays empty so that a full ring differs from an empty one, which leaves room for nine
  // waiting entries.
  const uint8_t next = uint8_t((h->wr + 1) % kFdHistQueue);
  if (next == h->rd) return;  // full: the copy is dropped
  h->queue[h->wr] = e;
  h->wr = next;
}

void SetDuration(FdHistEntry* e, const SysTime& now) {
  const uint64_t start = uint64_t(e->start_sec) * 1000 + e->start_ms;
  const uint64_t t = Millis(now);
  // A clock set back gives zero rather than a huge unsigned difference.
  e->duration_ms = t > start ? uint32_t(t - start) : 0;
}

uint16_t Unit16(float v) { return uint16_t(v * 65535.0f + 0.5f); }

}  // namespace

uint32_t FdSeconds(const SysTime& t) {
  const int year = t.year, month = t.month >= 1 && t.month <= 12 ? t.month : 1;
  // For 1 March 1971 this gives 365 + 0 + 60 = 425, less one for the common year: 424 days.
  int64_t days = 365 * int64_t(year - 1970) + (year - 1969) / 4 + kDaysBefore[month - 1];
  if (month >= 3 && year % 4 != 0) days -= 1;
  days += int64_t(t.day) - 1;
  return uint32_t(days * 86400 + int64_t(t.hour) * 3600 + int64_t(t.minute) * 60 + t.second);
}

int FdWriteRecord(const FdHistEntry& e, uint8_t* out) {
  const int n = e.n;
  // With 50 boxes the record takes 470 bytes, which fits the 500-byte buffer.
  const int total = 8 * n + 70;
  std::memset(out, 0, size_t(total));
  static constexpr uint8_t kHead[4] = {0x54, 0x47, 0x47, 0x10};
  std::memcpy(out, kHead, 4);
  Put16(out + 4, uint32_t(total));
  out[6] = 0x00;
  out[7] = 0xE0;
  out[8] = 0x01;
  out[9] = 0x43;
  out[10] = 0x01;
  out[11] = 0x10;
  Put16(out + 12, uint32_t(8 * n + 61));
  out[14] = 0x00;
  out[15] = 0xE0;
  out[16] = 0x42;
  out[17] = 0x10;
  Put16(out + 18, uint32_t(8 * n + 24));
  out[20] = 0x00;
  out[21] = 0xBE;
  Put32(out + 22, e.id);
  Put32(out + 26, e.frame);
  Put32(out + 30, e.start_sec);
  Put16(out + 34, e.start_ms);
  Put16(out + 36, e.duration_ms);
  Put16(out + 38, uint32_t(n));
  uint8_t* p = out + 40;
  for (int k = 0; k < n; ++k) {
    for (int c = 0; c < 4; ++c) Put16(p + 2 * c, e.box[k][c]);
    p += 8;
  }
  static constexpr uint8_t kM[6] = {0x4D, 0x10, 0x0E, 0x00, 0x00, 0x10};
  std::memcpy(p, kM, 6);
  p[6] = 100;
  p[14] = 0x48;
  p[15] = 0x10;
  Put16(p + 16, 16);
  Put32(p + 18, 0x60000000);
  p[22] = e.max_conf;
  p[26] = e.has_score;
  Put16(p + 28, e.has_score ? uint32_t(int(e.best_score * 1000 + 0.5)) : 0);
  return total;
}

void FdHistoryUpdate(FdHistory* h, FdResult* result, const SysTime& time, uint32_t frame) {
  const int nf = result->face_count;
  const uint32_t sec = FdSeconds(time);
  for (int i = 0; i < nf; ++i) {
    const uint32_t id = result->face[i].id;
    FdHistEntry* e = nullptr;
    for (auto& x : h->entry) {
      if (x.in_use && x.id == id) {
        e = &x;
        break;
      }
    }
    if (e == nullptr) {
      for (auto& x : h->entry) {
        if (!x.in_use) {
          e = &x;
          std::memset(e, 0, sizeof(*e));
          e->in_use = 1;
          e->id = id;
          e->opened = 100;
          break;
        }
      }
    }
    // All entries are taken, so this face goes unrecorded and is tried again on the next call.
    if (e == nullptr) continue;
    // True for a new entry and also for one restarted after filling up, so each appearance gets
    // its own start.
    if (e->n == 0) {
      e->frame = frame;
      e->start_sec = sec;
      e->start_ms = time.millisecond;
    }
  }
  for (auto& e : h->entry) {
    if (!e.in_use) continue;
    const FdFace* f = nullptr;
    for (int i = 0; i < nf; ++i) {
      if (result->face[i].id == e.id) {
        f = &result->face[i];
        break;
      }
    }
    if (f != nullptr) {
      if (e.n < kFdHistMaxBoxes) {
        uint16_t* b = e.box[e.n];
        b[0] = Unit16(f->x);
        b[1] = Unit16(f->y);
        b[2] = Unit16(f->w);
        b[3] = Unit16(f->h);
      }
      if (f->confidence > e.max_conf) e.max_conf = f->confidence;
      if (f->score != kFdNoScore) {
        float s;
        std::memcpy(&s, &f->score, 4);
        if (!e.has_score || s > e.best_score) e.best_score = s;
        e.has_score = 1;
      }
      ++e.n;
      if (e.n < h->max_boxes) continue;
      // The duration must be set first, because Queue stores a copy.
      SetDuration(&e, time);
      Queue(h, e);
      // The entry stays open under the same id. Its best score and confidence carry over into the
      // next stretch.
      e.n = 0;
      e.frame = 0;
      e.start_sec = 0;
      e.start_ms = 0;
      e.duration_ms = 0;
    } else {
      SetDuration(&e, time);
      // Without boxes since the last restart there is nothing new to queue.
      if (e.n > 0) Queue(h, e);
      e.in_use = 0;
    }
  }
  if (h->rd != h->wr) {
    h->staging = h->queue[h->rd];
    h->rd = uint8_t((h->rd + 1) % kFdHistQueue);
  }
  if (h->staging.in_use) {
    FdWriteRecord(h->staging, h->record);
    h->staging.in_use = 0;
    result->has_record = 1;
    // Points into the history itself, so a later record overwrites it.
    result->record = h->record;
    result->record_start_sec = h->staging.start_sec;
    result->record_start_ms = h->staging.start_ms;
  }
}

void FdHistoryFlush(FdHistory* h, const SysTime& time) {
  for (auto& e : h->entry) {
    if (!e.in_use) continue;
    SetDuration(&e, time);
    // Entries beyond the queue's free slots are dropped, then cleared below with the rest.
    Queue(h, e);
  }
  std::memset(h->entry, 0, sizeof(h->entry));
}
