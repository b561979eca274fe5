// The matcher's input: recognition, the "VIGH" walk and the track-block checker.
#include <cstring>

#include "algo/search/search_geometry.h"
#include "algo/search/search_handle.h"
#include "algo/search/search_matcher.h"
#include "algo/search/search_track_block.h"
#include "core/wire/le.h"

namespace {

// With the filter off every block passes; with it on, a block without motion values fails.
// Otherwise each of the three values must lie within its own tolerance of the wanted one.
bool MotionPasses(const IvsTrackParser& ps, const IvsTrackBlock& b) {
  if (!ps.motion_on) return true;
  if (!b.has_motion) return false;
  struct Bound {
    int32_t lo, hi, tol;
  };
  const Bound bounds[3] = {{0, 3600, 10}, {-1000, 2600, 10}, {10, 1000, 1}};
  for (int i = 0; i < 3; ++i) {
    // The second and third values are compared as signed 16-bit numbers, so 0xFFFF counts as -1.
    const int32_t want = i == 0 ? ps.motion[0] : static_cast<int16_t>(ps.motion[i]);
    const int32_t got = i == 0 ? b.motion[0] : static_cast<int16_t>(b.motion[i]);
    // The window is clipped to the value's range: a wanted 5 with tolerance 10 accepts 0 to 15,
    // not -5 to 15.
    int32_t lo = want - bounds[i].tol, hi = want + bounds[i].tol;
    lo = lo < bounds[i].lo ? bounds[i].lo : lo;
    hi = hi > bounds[i].hi ? bounds[i].hi : hi;
    if (got < lo || got > hi) return false;
  }
  return true;
}

bool ColourPasses(const IvsTrackParser& ps, const IvsTrackBlock& b) {
  if (!ps.colour_on) return true;
  if (!b.has_colour) return false;
  // Class 0 accepts any block that has colour values. Classes 1 to 5 pick the entry at class - 1,
  // so larger ones must be turned away before the index is formed.
  if (ps.colour_class == 0) return true;
  if (ps.colour_class > 5) return false;
  return b.colour[ps.colour_class - 1] > ps.colour_threshold;
}

bool SelectorPasses(uint32_t sel, const IvsTrackBlock& b, uint32_t index) {
  if (sel == 0) return true;
  if (b.attr_count <= index) return false;
  return sel == 1 ? b.attr[index] >= 50 : b.attr[index] < 50;
}

bool AttributePasses(const IvsTrackParser& ps, const IvsTrackBlock& b) {
  if (!ps.attr_on) return true;
  if (b.first_pct <= 80 || !SelectorPasses(ps.attr_sel[0], b, 0) ||
      !SelectorPasses(ps.attr_sel[1], b, 1))
    return false;
  if (ps.attr_range == 0) return true;
  if (b.attr_count < 3) return false;
  const uint32_t age = b.attr[2];
  // Each bit admits one band: range 3 accepts 1 to 40. A value of 0 or above 100 fails whatever
  // the bits are.
  const bool in = ((ps.attr_range & 1) && age >= 1 && age <= 5) ||
                  ((ps.attr_range & 2) && age >= 6 && age <= 40) ||
                  ((ps.attr_range & 4) && age >= 41 && age <= 55) ||
                  ((ps.attr_range & 8) && age >= 56 && age <= 100);
  return in;
}

ivs::Pt Scaled(const IvsPoint& v) {
  auto s = [](float f) {
    const float m = f * 65535.0f;
    return static_cast<int32_t>(m < 0 ? 0 : (m > 65535.0f ? 65535 : static_cast<uint16_t>(m)));
  };
  return {s(v.x), s(v.y)};
}

// Index of the first box of the block that meets the rule, or -1.
int MatchBox(const IvsRule& r, const IvsTrackBlock& b) {
  const int nv = r.vertex_num < 0 ? 0 : (r.vertex_num > kIvsMaxVertices ? kIvsMaxVertices : r.vertex_num);
  ivs::Pt poly[kIvsMaxVertices];
  for (int i = 0; i < nv; ++i) poly[i] = Scaled(r.vertex[i]);
  for (int k = 0; k < b.box_count; ++k) {
    const uint8_t* q = b.boxes + 8 * k;
    const int32_t x = wire::RdLe16(q), y = wire::RdLe16(q + 2), w = wire::RdLe16(q + 4),
                  h = wire::RdLe16(q + 6);
    if (r.event_type == 1) {
      if (nv >= 2 && ivs::BoxMeetsSegment({x, y}, {x + w, y + h}, poly[0], poly[1])) return k;
    } else {
      // Each side is cut to whole pixels before multiplying, so a box of 6553 by 6553 counts as 17
      // x 14 = 238.
      const int32_t area = (w * kIvsMaskW / 65535) * (h * kIvsMaskH / 65535);
      if (area > IvsRegionThreshold(r.sensitivity) &&
          ivs::PointInPolygon(poly, nv, {x + w / 2, y + h / 2}))
        return k;
    }
  }
  return -1;
}

// The hit time of one track block, or false when it does not hit.
bool CheckTrackBlock(const IvsTrackParser& ps, const IvsTrackBlock& b, uint32_t* s, uint32_t* ms) {
  if (!MotionPasses(ps, b) || !ColourPasses(ps, b) || !AttributePasses(ps, b)) return false;
  if (!b.has_boxes || b.box_count == 0) return false;
  // Slots are tried in order and the first rule with a matching box fixes the time, even if a
  // later rule would match an earlier box.
  for (const IvsRule& r : ps.rules.rule) {
    if (r.enable != 1 || (r.event_type != 1 && r.event_type != 8)) continue;
    const int k = MatchBox(r, b);
    if (k < 0) continue;
    // The duration is spread evenly over the boxes and box k counts at the end of its share: 2000
    // ms, 10 boxes, k = 3 and start_ms 500 give 800 + 500 = 1300, so a second is carried.
    const uint32_t t = static_cast<uint32_t>(b.duration) * (k + 1) / b.box_count + b.start_ms;
    *s = b.start_s + t / 1000;
    *ms = t % 1000;
    return true;
  }
  return false;
}

uint32_t SearchBlock(IvsSearchHandle* h, const uint8_t* d, uint32_t len) {
  h->block_s = wire::RdLe32(d + 12);
  h->block_ms = wire::RdLe16(d + 16);
  const IvsTrackParser& ps = *IvsParserOf(h);
  uint32_t pos = 24;
  while (pos < len) {
    const uint32_t end = IvsEntryEnd(d, pos, len, "TGG", 3, 7);
    IvsTrackBlock b;
    // A block that does not parse ends the walk with 0, but hits from the blocks before it have
    // already been reported.
    if (!IvsParseTrackBlock(d + pos, end - pos, &b)) return 0;
    uint32_t s = 0, ms = 0;
    if (CheckTrackBlock(ps, b, &s, &ms) && (s || ms)) {
      // Relative to the block's send time: two's complement, milliseconds 0..999.
      int64_t ds = static_cast<int64_t>(s) - h->block_s;
      int64_t dms = static_cast<int64_t>(ms) - h->block_ms;
      // Borrows a second: 10 s 100 ms against 9 s 400 ms is first 1 s and -300 ms, then 0 s and
      // 700 ms.
      if (dms < 0) {
        dms += 1000;
        --ds;
      }
      IvsReportHit(h, static_cast<uint32_t>(ds), static_cast<uint32_t>(dms), s, ms);
    }
    pos = end;
  }
  return kIvsOk;
}

}  // namespace

uint32_t IvsEntryEnd(const uint8_t* d, uint32_t pos, uint32_t len, const char* tag,
                     uint32_t tag_len, uint32_t room) {
  // Starting 4 bytes on skips the entry's own tag, and testing q <= len first keeps the unsigned
  // len - q from wrapping. `room` must be at least `tag_len`, or the compare could read past the
  // data.
  for (uint32_t q = pos + 4; q <= len && len - q >= room; ++q)
    if (std::memcmp(d + q, tag, tag_len) == 0) return q;
  return len;
}

int32_t IvsRegionThreshold(int32_t sensitivity) {
  // Sensitivities count in whole tens. Step 5 gives 64 and each step above halves it: 110 gives 64
  // >> 6 = 1, 120 gives 0. The limit of 31 keeps the shift count valid.
  const int32_t f = sensitivity / 10;
  if (f >= 5) return f - 5 >= 31 ? 0 : 64 >> (f - 5);
  if (f >= 1) return 64 << (5 - f);
  // Negative sensitivities only raise the threshold further; kept within 31 bits.
  return f < -18 ? 1 << 30 : 64 << (6 - f);
}

void IvsReportHit(IvsSearchHandle* h, uint32_t cb_s, uint32_t cb_ms, uint32_t s, uint32_t ms) {
  // The absolute time is compared, since the relative one changes with the send time of the block.
  // It is stored before the callback test, so a hit is remembered even with no callback set.
  if (s == h->last_hit_s && ms == h->last_hit_ms) return;
  h->last_hit_s = s;
  h->last_hit_ms = ms;
  if (!h->callback) return;
  const uint32_t hit[2] = {cb_ms, cb_s};
  h->callback(hit, h->user, cb_ms);
}

uint32_t IvsMatcherInput(IvsSearchHandle* h, const IvsSearchInput& in, uint32_t length) {
  const uint8_t* d = in.data;
  if (!d || length <= 7) return 0;
  if (std::memcmp(d, "VIGH", 4) == 0) {
    if (length < 24) return kIvsErr;
    return SearchBlock(h, d, length);
  }
  // The length in bytes 4 and 5 is big-endian and leaves out the first 6 bytes: 0, 6 means 12
  // bytes, which must all be present.
  const bool xdni = std::memcmp(d, "XDNI", 4) == 0 &&
                    static_cast<uint32_t>((d[4] << 8) | d[5]) + 6 <= length;
  if (xdni || std::memcmp(d, "TGIN", 4) == 0) return IvsSearchIndexStream(h, in, length);
  return 0;
}

uint32_t IVSSEARCH_GetBlockField(IvsSearchHandle* h, uint32_t key, const IvsFieldRequest* request,
                                 IvsFieldResult* result) {
  if (!h || !request || !result) return kIvsErrType;
  if (key != 4) return kIvsErrSizing;
  const int slot = IvsFieldSlot(request->code);
  if (slot < 0) return kIvsErrSizing;
  // Cleared before parsing, so a malformed block or too small a buffer leaves the result marked as
  // not found.
  result->found = 0;
  result->length = 0;
  IvsTrackBlock b;
  if (!request->block || !IvsParseTrackBlock(request->block, request->length, &b)) return 0;
  const IvsTrackBlock::Field f = b.field[slot];
  if (f.len == 0) return kIvsOk;
  // The three motion values are handed out as 8 bytes, the last two zero.
  const uint32_t out_len = slot == 1 ? 8 : f.len;
  if (!result->data || out_len > result->capacity) return kIvsErrRoom;
  std::memset(result->data, 0, out_len);
  std::memcpy(result->data, request->block + f.off, f.len);
  result->length = out_len;
  result->found = 1;
  return kIvsOk;
}
