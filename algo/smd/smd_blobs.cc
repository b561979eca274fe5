/*
 * Cleans the foreground mask and turns it into a list of blobs with centre, half sizes and pixel
 * count. SmdCleanup merges the two model masks and smooths the result; SmdExtractBlobs then
 * follows outer borders, optionally splits wide blobs by columns, and finally sorts and measures
 * them. The sort comes last because splitting changes boxes and appends blobs. Border marks and
 * column flags live in the handle's scratch area, and the list never grows past kSmdMaxBlobs.
 */
#include "algo/smd/smd_blobs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const uint32_t SMD_CODE_DELTAS[8] = {1,          0xFFFF0001, 0xFFFF0000, 0xFFFFFFFF,
                                     0x0000FFFF, 0x0001FFFF, 0x00010000, 0x00010001};

namespace {

// The cast to int16_t restores the sign of the packed half: for direction 1, 0xFFFF0001 gives dx =
// 1 here and dy = -1 below, with y growing downwards.
int DeltaX(int dir) { return static_cast<int16_t>(SMD_CODE_DELTAS[dir] & 0xFFFF); }
int DeltaY(int dir) { return static_cast<int16_t>(SMD_CODE_DELTAS[dir] >> 16); }

constexpr uint8_t kMarked = 2;
constexpr uint8_t kMarkedEast = 130;  // east neighbour clear; reads negative as a signed byte

// Does no clipping, so the caller must keep x and y at least r pixels away from the picture edge.
int CountSquare(const uint8_t* m, int w, int x, int y, int r) {
  int n = 0;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) n += m[(y + dy) * w + x + dx] != 0;
  return n;
}

struct Box {
  int min_x, max_x, min_y, max_y;
};

// Follows one outer border from its start pixel; marks the work plane.
Box FollowBorder(uint8_t* work, int w, int x0, int y0) {
  auto at = [&](int x, int y) -> uint8_t& { return work[y * w + x]; };
  Box b{x0, x0, y0, y0};
  // The first set neighbour clockwise from the west is where the border closes.
  static constexpr int kFirst[7] = {3, 2, 1, 0, 7, 6, 5};
  int first = -1;
  for (int d : kFirst) {
    if (at(x0 + DeltaX(d), y0 + DeltaY(d))) {
      first = d;
      break;
    }
  }
  // No set neighbour means a single isolated pixel: there is nothing to walk, and its box is the
  // pixel itself.
  if (first < 0) {
    at(x0, y0) = kMarkedEast;
    return b;
  }
  const int x1 = x0 + DeltaX(first), y1 = y0 + DeltaY(first);
  int cx = x0, cy = y0, back = first;  // direction from the current pixel to the previous
  const long guard = 8L * w * 1000;
  for (long step = 0; step < guard; ++step) {
    bool east_clear = false;
    int found = -1;
    // Searches counter-clockwise, starting just past the pixel it came from. The eighth try is
    // that pixel itself, which is set, so a neighbour is found even at the tip of a thin line.
    for (int k = 1; k <= 8; ++k) {
      const int d = (back + k) & 7;
      if (at(cx + DeltaX(d), cy + DeltaY(d))) {
        found = d;
        break;
      }
      if (d == 0) east_clear = true;
    }
    uint8_t& cur = at(cx, cy);
    // A clear east neighbour seen on this search means the shape ends here on this row. That mark
    // overrides kMarked, while kMarked never replaces it.
    if (east_clear)
      cur = kMarkedEast;
    else if (cur == 1)
      cur = kMarked;
    const int nx = cx + DeltaX(found), ny = cy + DeltaY(found);
    // Both conditions are needed: a thin shape can pass through its start pixel several times, and
    // only arriving from the first neighbour found closes the border.
    if (nx == x0 && ny == y0 && cx == x1 && cy == y1) break;
    back = (found + 4) & 7;
    cx = nx;
    cy = ny;
    b.min_x = std::min(b.min_x, cx);
    b.max_x = std::max(b.max_x, cx);
    b.min_y = std::min(b.min_y, cy);
    b.max_y = std::max(b.max_y, cy);
  }
  return b;
}

}  // namespace

void SmdCleanup(const uint8_t* raw, uint32_t raw_count, const uint8_t* second, int w, int h,
                const SmdCleanupSettings& s, uint8_t* combined, uint8_t* fg) {
  const size_t n = static_cast<size_t>(w) * h;
  std::memset(combined, 0, n);
  // Above 1 % foreground the second model must confirm. For 160 x 120 = 19200 pixels, 192 raw
  // pixels are still copied through and 193 are not.
  if (static_cast<uint64_t>(raw_count) * 100 > n) {
    for (int y = 2; y < h - 2; ++y)
      for (int x = 2; x < w - 2; ++x) {
        const int i = y * w + x;
        // A raw pixel survives if the second mask is set there or on more than t5 pixels of the 5
        // x 5 square around it. The two-pixel frame stays 0.
        combined[i] = raw[i] && (!s.second_model || second[i] == 1 ||
                                 CountSquare(second, w, x, y, 2) > s.t5);
      }
  } else {
    std::memcpy(combined, raw, n);
  }
  std::memset(fg, 0, n);
  // 3 x 3 counts as column sums of three rows, then a sliding window along the row.
  uint8_t col[256];
  for (int y = 1; y < h - 1; ++y) {
    const uint8_t* a = combined + (y - 1) * w;
    const uint8_t* b = a + w;
    const uint8_t* c = b + w;
    for (int x = 0; x < w; ++x) col[x] = static_cast<uint8_t>(a[x] + b[x] + c[x]);
    uint8_t* out = fg + y * w;
    // The centre pixel gets no special weight, so this both removes specks and fills gaps: with t3
    // = 1 any two set pixels in the square are enough. The sums need 0/1 input.
    for (int x = 1; x < w - 1; ++x) out[x] = col[x - 1] + col[x] + col[x + 1] > s.t3;
  }
}

LibResult SmdFindBlobs(SmdHandle* h, const uint8_t* fg, SmdBlobList* list) {
  const int w = h->width, ht = h->height;
  // The marks would destroy fg, so the walk uses a copy. On failure the list keeps its previous
  // contents.
  auto* work = static_cast<uint8_t*>(SmdScratchAlloc(h, static_cast<uint32_t>(w * ht)));
  if (!work) return kSmdErrLength;
  std::memcpy(work, fg, static_cast<size_t>(w) * ht);
  std::memset(work, 0, w);
  std::memset(work + (ht - 1) * w, 0, w);
  // The cleared edge also makes column 0 read as 0, which the scan relies on as its "no mark yet
  // on this row" value.
  for (int y = 0; y < ht; ++y) work[y * w] = work[y * w + w - 1] = 0;
  list->count = 0;
  for (int y = 1; y < ht - 1 && list->count < kSmdMaxBlobs; ++y) {
    int c = 0;
    for (int x = 1; x < w - 1 && list->count < kSmdMaxBlobs; ++x) {
      const uint8_t v = work[y * w + x];
      // c is the last marked pixel on this row. Zero or a negative mark means the scan is outside
      // every followed shape; a positive one means inside, so the far side of a hole, or an island
      // in it, starts no new blob.
      if (v == 1 && work[y * w + x - 1] == 0 &&
          static_cast<int8_t>(work[y * w + c]) <= 0) {
        const Box b = FollowBorder(work, w, x, y);
        SmdBlob blob{};
        blob.cx = static_cast<int16_t>((b.max_x + b.min_x) >> 1);
        blob.cy = static_cast<int16_t>((b.max_y + b.min_y) >> 1);
        blob.hw = static_cast<int16_t>((b.max_x - b.min_x + 1) >> 1);
        blob.hh = static_cast<int16_t>((b.max_y - b.min_y + 1) >> 1);
        blob.free = 1;
        // Drops tiny boxes: 3 x 3 gives 1 * 1 and goes, 4 x 4 gives 2 * 2 and stays.
        if (blob.hw * blob.hh > 2) list->blob[list->count++] = blob;
      }
      // Read again, because FollowBorder may just have marked this pixel and v is then stale.
      const uint8_t now = work[y * w + x];
      if (now == kMarked || now == kMarkedEast) c = x;
    }
  }
  return kSmdOk;
}

LibResult SmdSplitColumns(SmdHandle* h, const uint8_t* raw, const uint8_t* second,
                          SmdBlobList* list) {
  const int w = h->width, ht = h->height;
  auto* marks = static_cast<uint8_t*>(SmdScratchAlloc(h, 2 * static_cast<uint32_t>(w)));
  if (!marks) return kSmdErrLength;
  uint8_t* smooth = marks + w;
  // Fixed before the loop so that segments appended below are not split again.
  const int count = list->count;
  for (int b = 0; b < count; ++b) {
    SmdBlob& blob = list->blob[b];
    if (blob.hw < 5) continue;
    const int left = std::max(0, blob.cx - blob.hw), right = std::min(w - 1, blob.cx + blob.hw);
    const int top = std::max(0, blob.cy - blob.hh), bottom = std::min(ht - 1, blob.cy + blob.hh);
    if (left > right || top > bottom) continue;
    const int cols = right - left + 1;
    for (int i = 0; i < cols; ++i) {
      int c1 = 0, c2 = 0;
      for (int y = top; y <= bottom; ++y) {
        c1 += raw[y * w + left + i] != 0;
        c2 += second[y * w + left + i] != 0;
      }
      const float r1 = static_cast<float>(c1) / static_cast<float>(bottom - top + 1);
      const float q = static_cast<float>(c1) / (static_cast<float>(c2) + 0.000001f);
      // A column with raw foreground in at least 40 % of its rows may have up to 5 times as many
      // raw as second pixels, a sparser one only 1.7 times. No raw pixels gives q = 0, which is
      // marked; raw without second gives a huge q, which is not.
      marks[i] = (r1 >= 0.4f || q <= 1.7f) && (r1 < 0.4f || q <= 5.0f);
    }
    for (int i = 0; i < cols; ++i) {
      int n = 0;
      for (int j = i - 3; j <= i + 3; ++j) n += j >= 0 && j < cols && marks[j];
      // Majority of seven columns. Those outside the box count as unmarked, so column 0 needs all
      // of columns 0 to 3 marked.
      smooth[i] = n > 3;
    }
    // Segments of marked columns separated by runs of 16 or more unmarked ones.
    int seg_l[3], seg_r[3], segs = 0, gap = 0;
    for (int i = 0; i < cols; ++i) {
      if (!smooth[i]) {
        ++gap;
        continue;
      }
      // Shorter gaps are bridged, and once three segments exist later columns just lengthen the
      // third.
      if (segs == 0 || (gap >= 16 && segs < 3)) {
        seg_l[segs] = seg_r[segs] = i;
        ++segs;
      } else {
        seg_r[segs - 1] = i;
      }
      gap = 0;
    }
    if (segs == 0) continue;
    for (int s = 0; s < segs; ++s) {
      if (seg_r[s] == seg_l[s]) seg_r[s] = cols - 1;
      const int l = left + seg_l[s], r = left + seg_r[s];
      const int cx = (l + r) / 2;
      // The first segment reuses the blob's own entry and keeps its height; the others are
      // appended, or dropped when the list is full.
      if (s == 0) {
        blob.cx = static_cast<int16_t>(cx);
        blob.hw = static_cast<int16_t>(r - cx);
      } else if (list->count < kSmdMaxBlobs) {
        SmdBlob nb{};
        nb.cx = static_cast<int16_t>(cx);
        nb.hw = static_cast<int16_t>(r - cx);
        nb.cy = static_cast<int16_t>((top + bottom) / 2);
        nb.hh = static_cast<int16_t>((bottom - top) / 2);
        nb.free = 1;
        list->blob[list->count++] = nb;
      }
    }
  }
  return kSmdOk;
}

void SmdSortAndRefine(const uint8_t* fg, int w, int h, SmdBlobList* list) {
  // Uses the box sizes, before the moments below replace them. Equal areas keep their scan order.
  std::stable_sort(list->blob, list->blob + list->count, [](const SmdBlob& a, const SmdBlob& b) {
    return a.hw * a.hh > b.hw * b.hh;
  });
  for (int i = 0; i < list->count; ++i) {
    SmdBlob& b = list->blob[i];
    const int bx = std::max(0, b.cx - b.hw), by = std::max(0, b.cy - b.hh);
    const int ex = std::min(w, bx + 2 * b.hw + 1), ey = std::min(h, by + 2 * b.hh + 1);
    uint32_t mass = 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    for (int y = by; y < ey; ++y)
      for (int x = bx; x < ex; ++x) {
        if (!fg[y * w + x]) continue;
        const auto fx = static_cast<float>(x - bx), fy = static_cast<float>(y - by);
        ++mass;
        x1 += fx;
        y1 += fy;
        x2 += fx * fx;
        y2 += fy * fy;
      }
    b.pixels = mass;
    if (b.hw > 1 && b.hh > 1 && mass != 0) {
      const float fm = static_cast<float>(mass);
      const float mx = x1 / fm, my = y1 / fm;
      b.cx = static_cast<int16_t>(bx + static_cast<int>(mx + 0.5f));
      b.cy = static_cast<int16_t>(by + static_cast<int>(my + 0.5f));
      // Half size is twice the standard deviation: five even columns have variance 2, so 2 * 1.41
      // rounds to 3. The max guards the root against a slightly negative rounding result.
      b.hh = static_cast<int16_t>(2.0f * std::sqrt(std::max(0.0f, y2 / fm - my * my)) + 0.5f);
      b.hw = static_cast<int16_t>(2.0f * std::sqrt(std::max(0.0f, x2 / fm - mx * mx)) + 0.5f);
    }
  }
}

LibResult SmdExtractBlobs(SmdHandle* h) {
  LibResult r = SmdFindBlobs(h, h->fg, h->blobs);
  if (r != kSmdOk) return r;
  if (h->settings->col_split == 1) {
    r = SmdSplitColumns(h, h->bg->raw_mask, h->bg->second_plane, h->blobs);
    if (r != kSmdOk) return r;
  }
  SmdSortAndRefine(h->fg, h->width, h->height, h->blobs);
  return kSmdOk;
}
