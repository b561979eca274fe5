/*
 * Checks lists of rules and shield regions, turns accepted ones into pixel polygons and masks
 * inside the instance, and reads that state back as fractions of the frame. Both setters validate
 * the whole list before writing, so a refused list leaves the instance unchanged. Evaluation later
 * works on the pixel polygon, mask and area prepared here, so these must be rebuilt together
 * whenever a polygon changes.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "algo/smd/smd_geometry.h"
#include "algo/smd/smd_rules.h"

namespace {

// Exactly 1 enables a rule; a value such as 2 counts as disabled.
bool Enabled(const IvsRule& r) { return r.enable == 1; }

bool SizeBoxesValid(const IvsRule& r) {
  const float v[8] = {r.min_box.x, r.min_box.y, r.min_box.width, r.min_box.height,
                      r.max_box.x, r.max_box.y, r.max_box.width, r.max_box.height};
  float sum = 0;
  for (float f : v) {
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(f >= 0.0f && f <= 1.0f)) return false;
    sum += f;
  }
  for (const IvsBox& b : {r.min_box, r.max_box})
    if (b.x + b.width > 1.0f || b.y + b.height > 1.0f) return false;
  if (sum <= 0.00001f) return false;
  // A maximum of 0 means no limit and is not compared; TakeRule later turns it into the full
  // frame.
  if (r.max_box.width > 0 && r.min_box.width > r.max_box.width) return false;
  if (r.max_box.height > 0 && r.min_box.height > r.max_box.height) return false;
  return true;
}

}  // namespace

// Each check runs over all rules before the next one starts, so the kind of defect and not the
// slot decides the result: a wrong ID in a later slot is reported before a bad polygon in slot 0.
LibResult SmdValidateRules(const SmdRuleList& list) {
  const IvsRule* rules = list.rule;
  uint32_t enabled = 0;
  for (const IvsRule& r : list.rule) enabled += Enabled(r);
  if (list.rule_num != enabled) return kSmdErrRule;
  for (int i = 0; i < kSmdMaxRules; ++i) {
    if (!Enabled(rules[i])) continue;
    if (rules[i].ID < 1 || rules[i].ID > 16) return kSmdErrId;
    for (int j = 0; j < i; ++j)
      if (Enabled(rules[j]) && rules[j].ID == rules[i].ID) return kSmdErrId;
  }
  for (const IvsRule& r : list.rule) {
    if (!Enabled(r)) continue;
    if (r.sensitivity < 1 || r.sensitivity > 100) return kSmdErrRule;
    // Event 1 belongs to lines, with direction 0 to 2. Event 8 belongs to regions, where direction
    // holds the duration that RegionRule compares with its summed frame times.
    if (r.event_type == 1) {
      if (r.rule_type != 0 || r.direction < 0 || r.direction > 2) return kSmdErrRule;
    } else if (r.event_type == 8) {
      if (r.rule_type != 1 || r.percentage < 1 || r.percentage > 100 || r.direction < 0 ||
          r.direction > 100000)
        return kSmdErrRule;
    } else {
      return kSmdErrRule;
    }
  }
  for (const IvsRule& r : list.rule)
    if (Enabled(r) && r.size_filter != 0 && r.size_mode == 0 && !SizeBoxesValid(r))
      return kSmdErrSizeBox;
  for (const IvsRule& r : list.rule) {
    if (!Enabled(r)) continue;
    if (r.vertex_num != (r.rule_type == 0 ? 2 : 4)) return kSmdErrPolygon;
    if (!SmdVerticesInRange(r.vertex, r.vertex_num)) return kSmdErrPolygon;
  }
  for (const IvsRule& r : list.rule) {
    if (!Enabled(r)) continue;
    if (r.rule_type == 1 && !SmdPolygonSimple(r.vertex, r.vertex_num)) return kSmdErrPolygon;
    // A line of no length has no sides: Side would be 0 everywhere.
    if (r.rule_type == 0 && r.vertex[0].x == r.vertex[1].x && r.vertex[0].y == r.vertex[1].y)
      return kSmdErrPolygon;
  }
  for (const IvsRule& r : list.rule)
    if (Enabled(r) && (r.reset_counter > 1 || r.update_rule > 1 || r.enable_counter > 1))
      return kSmdErrRule;
  return kSmdOk;
}

LibResult SmdValidateShields(const SmdShieldList& list) {
  uint32_t enabled = 0;
  for (const SmdShieldRegion& r : list.region) enabled += r.enable == 1;
  if (list.count != enabled) return kSmdErrRule;
  for (int i = 0; i < kSmdMaxShields; ++i) {
    const SmdShieldRegion& r = list.region[i];
    if (r.enable != 1) continue;
    if (r.ID < 1 || r.ID > 4) return kSmdErrId;
    for (int j = 0; j < i; ++j)
      if (list.region[j].enable == 1 && list.region[j].ID == r.ID) return kSmdErrId;
  }
  for (const SmdShieldRegion& r : list.region) {
    if (r.enable != 1) continue;
    if (r.vertex_num < 3 || r.vertex_num > kIvsMaxVertices) return kSmdErrPolygon;
    if (!SmdVerticesInRange(r.vertex, r.vertex_num)) return kSmdErrPolygon;
    if (!SmdPolygonSimple(r.vertex, r.vertex_num)) return kSmdErrPolygon;
  }
  return kSmdOk;
}

namespace {

// A nearly horizontal line is tilted by 0.01 so that it has a left and a right side.
void NudgeLine(IvsPoint* v) {
  const float x0 = v[0].x, y0 = v[0].y, x1 = v[1].x, y1 = v[1].y;
  if (!(std::fabs(y1 - y0) < 0.01f && x1 != x0)) return;
  // An existing slope keeps its sign. For a level line the right end becomes the higher one
  // whichever way it was drawn: 0.2 to 0.8 at y = 0.5 ends at 0.49, 0.8 to 0.2 ends at 0.51.
  const bool plus = (x1 > x0 && y1 > y0) || (x1 < x0 && y1 >= y0);
  v[1].y = plus ? y0 + 0.01f : y0 - 0.01f;
}

void TakeRule(SmdHandle* h, int s, IvsRule& r) {
  SmdRuleState& st = h->rules[s];
  // Taken even without update_rule, so a rule can be switched on or off while its polygon and
  // running state stay.
  st.enable = r.enable;
  if (r.update_rule != 1) return;
  if (r.reset_counter == 1) st.counter[0] = st.counter[1] = 0;
  st.duration_acc = 0;
  for (int t = 0; t < kSmdMaxTargets; ++t) st.side_pct[t] = st.dir_count[t] = 0;
  st.ID = r.ID;
  st.rule_type = r.rule_type;
  st.event_type = r.event_type;
  st.target_type = r.target_type;
  st.enable_counter = r.enable_counter;
  st.words[0] = r.direction;
  for (int i = 0; i < 5; ++i) st.words[i + 1] = r.words[i];
  st.given = r;
  const float w = h->width, ht = h->height;
  if (r.size_mode == 0) {
    // Replaced before scaling: at a width of 160 an unset maximum becomes 160 pixels and reads
    // back as 1.0.
    if (st.given.max_box.width < 0.00001f) st.given.max_box.width = 1.0f;
    if (st.given.max_box.height < 0.00001f) st.given.max_box.height = 1.0f;
    st.given.min_box.width *= w;
    st.given.max_box.width *= w;
    st.given.min_box.height *= ht;
    st.given.max_box.height *= ht;
  }
  // A disabled rule is taken without validation: keep its polygon within the record.
  st.norm.vertex_num = std::clamp(r.vertex_num, 0, kIvsMaxVertices);
  std::memcpy(st.norm.vertex, r.vertex, sizeof st.norm.vertex);
  if (r.rule_type == 0 && st.norm.vertex_num >= 2) NudgeLine(st.norm.vertex);
  SmdPixelPolygonOf(st.norm.vertex, st.norm.vertex_num, h->width, h->height, &st.poly);
  if (r.rule_type == 0 && st.poly.count >= 2) {
    int16_t(*p)[2] = st.poly.pt;
    // Puts the lower end first, or the left end of a level line, so that the sign of Side does not
    // depend on the drawing order.
    const bool swap = p[1][1] > p[0][1] || (p[1][1] == p[0][1] && p[1][0] < p[0][0]);
    if (swap) {
      std::swap(p[0][0], p[1][0]);
      std::swap(p[0][1], p[1][1]);
    }
  }
  // Cleared for lines too, so that no pixels of an earlier region remain in the slot.
  std::memset(st.mask, 0, static_cast<size_t>(h->width) * h->height);
  st.area = 0;
  if (r.rule_type == 1)
    st.area = static_cast<uint16_t>(
        SmdRasterise(st.poly, h->width, h->height, st.mask, &st.left, &st.right, &st.top, &st.bottom));
  // Sending the same list again then changes only enable and does not restart a running duration.
  r.update_rule = 0;
}

}  // namespace

LibResult SmdSetRules(SmdHandle* h, SmdRuleList* list) {
  const LibResult v = SmdValidateRules(*list);
  if (v != kSmdOk) return v;
  for (int s = 0; s < kSmdMaxRules; ++s) TakeRule(h, s, list->rule[s]);
  return kSmdOk;
}

LibResult SmdSetShields(SmdHandle* h, const SmdShieldList& list) {
  const LibResult v = SmdValidateShields(list);
  if (v != kSmdOk) return v;
  SmdShieldState& sh = *h->shield;
  sh.count = list.count;
  // All regions draw into one mask, so it is cleared once before the loop.
  std::memset(sh.mask, 0, static_cast<size_t>(h->width) * h->height);
  for (int i = 0; i < kSmdMaxShields; ++i) {
    const SmdShieldRegion& r = list.region[i];
    sh.ID[i] = r.ID;
    sh.enable[i] = r.enable;
    sh.poly[i] = {};
    if (r.enable != 1) continue;
    SmdPixelPolygonOf(r.vertex, r.vertex_num, h->width, h->height, &sh.poly[i]);
    uint16_t l, rr, t, b;
    SmdRasterise(sh.poly[i], h->width, h->height, sh.mask, &l, &rr, &t, &b);
  }
  return kSmdOk;
}

void SmdGetRules(const SmdHandle* h, SmdRuleList* out) {
  std::memset(out, 0, sizeof *out);
  uint32_t enabled = 0;
  const float w = h->width, ht = h->height;
  for (int s = 0; s < kSmdMaxRules; ++s) {
    const SmdRuleState& st = h->rules[s];
    IvsRule& r = out->rule[s];
    enabled += st.enable == 1;
    // Copies bytes 16 to 99 and so relies on the member layout of IvsRule; the members assigned
    // below replace their copied values.
    std::memcpy(reinterpret_cast<uint8_t*>(&r) + 16, reinterpret_cast<const uint8_t*>(&st.given) + 16,
                84);
    r.ID = st.ID;
    r.enable = st.enable;
    r.rule_type = st.rule_type;
    r.target_type = st.target_type;
    r.event_type = st.event_type;
    r.enable_counter = static_cast<uint8_t>(st.enable_counter);
    r.min_box.width = st.given.min_box.width / w;
    r.min_box.height = st.given.min_box.height / ht;
    r.max_box.width = st.given.max_box.width / w;
    r.max_box.height = st.given.max_box.height / ht;
    // Read from the pixel polygon, so a line comes back in its stored order: one drawn from y =
    // 0.1 down to 0.9 starts at 0.9.
    r.vertex_num = st.poly.count;
    for (int k = 0; k < st.poly.count; ++k) {
      r.vertex[k].x = st.poly.pt[k][0] / w;
      r.vertex[k].y = st.poly.pt[k][1] / ht;
    }
  }
  out->rule_num = enabled;
}

void SmdGetShields(const SmdHandle* h, SmdShieldList* out) {
  std::memset(out, 0, sizeof *out);
  const SmdShieldState& sh = *h->shield;
  out->count = sh.count;
  for (int i = 0; i < kSmdMaxShields; ++i) {
    SmdShieldRegion& r = out->region[i];
    r.ID = sh.ID[i];
    r.enable = sh.enable[i];
    // A disabled region has an empty polygon and returns no vertices.
    r.vertex_num = sh.poly[i].count;
    for (int k = 0; k < sh.poly[i].count; ++k) {
      r.vertex[k].x = sh.poly[i].pt[k][0] / static_cast<float>(h->width);
      r.vertex[k].y = sh.poly[i].pt[k][1] / static_cast<float>(h->height);
    }
  }
}
