/*
 * Turns the tracker's targets into the frame's result. SmdWriteTargets fills the visible list,
 * which SmdUpdateTrackIndex then reads, so it has to run first. Each listed target gets a record
 * that collects one box per frame; finished records wait in a short queue, and at most one per
 * call is serialised into the instance's out buffer. SmdUpdateAttention works from the tracks
 * alone.
 */
#include "algo/smd/smd_output.h"

#include <algorithm>
#include <cstring>

#include "core/wire/le.h"

namespace {

// Seconds before each month in a leap year; index 0 is filler, since months are clamped to 1 ..
// 12.
constexpr uint32_t kMonthStart[13] = {0,        0,        2678400,  5184000,  7862400,
                                      10454400, 13132800, 15724800, 18403200, 21081600,
                                      23673600, 26352000, 28944000};

// Counts 40 ms per sample. With the queue full the record is dropped, but its slot is freed either
// way.
void CloseTrack(SmdTrackIndex* ix, SmdTrackRecord& rec) {
  rec.duration = 40 * rec.n;
  if (ix->queue_count < kSmdTrackQueue) ix->queue[ix->queue_count++] = rec;
  rec.in_use = 0;
}

uint16_t Sample(float v) {
  const float s = v * 65535.0f;
  return s >= 65535.0f ? 65535 : static_cast<uint16_t>(s);
}

}  // namespace

uint32_t SmdStartSeconds(const SysTime& t) {
  const int64_t y = t.year, m = std::clamp<int>(t.month, 1, 12);
  int64_t s = (y - 1970) * 31536000 + ((y - 1969) / 4) * 86400 + kMonthStart[m];
  // The table includes 29 February, so later months of other years give a day back. For 5 June
  // 2014, 12:00, the 11 earlier leap days are added, this one is removed, and the sum is
  // 1401969600.
  if (m > 2 && y % 4 != 0) s -= 86400;
  s += (static_cast<int64_t>(t.day) - 1) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  return static_cast<uint32_t>(s);
}

// The buffer must hold 36 + 8 n bytes, 436 for a full record. All three length fields grow with n:
// 3 samples give 60, 51 and 44.
uint32_t SmdWriteTrackBlock(const SmdTrackRecord& rec, uint8_t* out) {
  const uint32_t n = rec.n;
  const auto len = static_cast<uint16_t>(36 + 8 * n);
  static constexpr uint8_t kTag[4] = {0x54, 0x47, 0x47, 0x10};
  std::memcpy(out, kTag, 4);
  wire::WrLe16(out + 4, len);
  out[6] = 0x00;
  out[7] = 0x80;
  out[8] = 0x01;
  out[9] = 0x43;
  out[10] = 0x00;
  out[11] = 0x10;
  wire::WrLe16(out + 12, static_cast<uint16_t>(8 * n + 27));
  out[14] = 0x00;
  out[15] = 0x80;
  out[16] = 0x42;
  out[17] = 0x10;
  wire::WrLe16(out + 18, static_cast<uint16_t>(8 * n + 20));
  out[20] = 0x00;
  out[21] = 0x9E;
  wire::WrLe32(out + 22, rec.id);
  wire::WrLe32(out + 26, rec.start_sec);
  wire::WrLe16(out + 30, rec.start_ms);
  wire::WrLe16(out + 32, static_cast<uint16_t>(rec.duration));
  wire::WrLe16(out + 34, static_cast<uint16_t>(n));
  for (uint32_t i = 0; i < n; ++i)
    for (int k = 0; k < 4; ++k) wire::WrLe16(out + 36 + 8 * i + 2 * k, rec.sample[i][k]);
  return len;
}

void SmdWriteTargets(const SmdHandle* h, SmdResult* res) {
  const float w = h->width, ht = h->height;
  int n = 0;
  for (int i = 0; i < kSmdMaxTargets; ++i) {
    const SmdTrack& t = h->targets[i];
    if (!t.active || !t.seen || !t.moving) continue;
    SmdTarget& o = res->target[n++];
    o.id = t.id;
    o.kind = 3;
    o.alarm_bits = t.alarm_bits;
    // Only the corner is clamped at 0; the size stays whole. With cx 10 and hw 20, x becomes 0
    // while the width is still 40 pixels.
    o.box = {std::max(0.0f, (t.cx - t.hw) / w), std::max(0.0f, (t.cy - t.hh) / ht),
             2.0f * t.hw / w, 2.0f * t.hh / ht};
  }
  res->target_num = static_cast<uint8_t>(n);
}

void SmdUpdateAttention(SmdHandle* h, SmdResult* res) {
  int level = 1;
  for (int i = 0; i < kSmdMaxTargets; ++i) {
    SmdTrack& t = h->targets[i];
    if (!t.active) continue;
    const uint32_t now = t.seen && t.state == 3 && t.moving;
    // The level is set only on the change to reportable and then stays with the active slot. A
    // value16 of 25 gives 10 - 1 = 9; from 160 upwards it is 2.
    if (now && !t.reportable) t.attention = static_cast<uint8_t>(std::max(2, 10 - t.value16 / 20));
    t.reportable = now;
    level = std::max<int>(level, t.attention);
  }
  res->attention = static_cast<uint8_t>(level);
}

void SmdUpdateTrackIndex(SmdHandle* h, const SysTime& now, SmdResult* res) {
  SmdTrackIndex* ix = h->index;
  res->track_ready = 0;
  const int n = res->target_num;
  for (int k = 0; k < n; ++k) {
    const uint32_t id = res->target[k].id;
    bool open = false;
    for (const SmdTrackRecord& r : ix->slot) open |= r.in_use && r.id == id;
    if (open) continue;
    for (SmdTrackRecord& r : ix->slot) {
      if (r.in_use) continue;
      r = {};
      r.in_use = 1;
      r.id = id;
      r.start_sec = SmdStartSeconds(now);
      r.start_ms = now.zero;
      break;
    }
  }
  for (SmdTrackRecord& r : ix->slot) {
    if (!r.in_use) continue;
    const SmdTarget* found = nullptr;
    for (int k = 0; k < n && !found; ++k)
      if (res->target[k].id == r.id) found = &res->target[k];
    if (!found) {
      CloseTrack(ix, r);
      continue;
    }
    // In bounds because a record is closed on reaching 50 samples. A target still visible then
    // gets a new record on the next call.
    uint16_t* s = r.sample[r.n++];
    s[0] = Sample(found->box.x);
    s[1] = Sample(found->box.y);
    s[2] = Sample(found->box.width);
    s[3] = Sample(found->box.height);
    if (r.n == kSmdTrackSamples) CloseTrack(ix, r);
  }
  if (ix->queue_count == 0) return;
  ix->popped = ix->queue[0];
  // Oldest first: the rest move up one place, and the popped copy supplies the block and the start
  // time.
  std::memmove(&ix->queue[0], &ix->queue[1], sizeof(ix->queue[0]) * (ix->queue_count - 1));
  --ix->queue_count;
  SmdWriteTrackBlock(ix->popped, ix->out);
  res->track_ready = 1;
  res->p_metadata_index = static_cast<uint32_t>(ix->out - reinterpret_cast<uint8_t*>(h)) + 1;
  res->track_start_sec = ix->popped.start_sec;
  res->track_start_ms = ix->popped.start_ms;
}

void SmdCloseAllTracks(SmdHandle* h) {
  for (SmdTrackRecord& r : h->index->slot)
    if (r.in_use) CloseTrack(h->index, r);
}
