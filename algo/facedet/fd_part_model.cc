/*
 * Loads a part model from byte tables and finds the cheapest placement of its parts on a patch.
 * For each run the cascades first turn the patch into one cost map per part. Each component then
 * passes costs from the leaves to the root, using a distance transform to charge for moving off
 * the anchor, and the winning component is walked back from the root to read the positions. The
 * maps live in the model and are overwritten by each run, so a model serves one run at a time.
 */
#include "algo/facedet/fd_part_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Cost of an impossible cell. It is finite because FdDistance1d subtracts costs, and infinity
// minus infinity would be NaN; divided by the smallest weight 1e-12 it is still only 1e212.
constexpr double kBig = 1e200;
// The negative sign turns a high cascade score into a low cost, since the placement looks for
// minima.
constexpr double kAppScale = -35.0 * 2.2 / double(1 << 20);

// Window-centre search areas of the parts on the patch: left, top, right, bottom.
constexpr int kSearch[kFdParts][4] = {{5, 10, 45, 50},  {15, 10, 55, 50}, {30, 10, 70, 50},
                                      {45, 10, 85, 50}, {15, 30, 55, 70}, {22, 30, 62, 70},
                                      {30, 30, 70, 70}, {15, 40, 55, 80}, {35, 40, 75, 80}};

int32_t Le32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }
double LeDouble(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

void Appearance(FdPartModel* m, int p) {
  LbpCascade& c = m->part[p];
  double* map = m->app[p];
  // Cells that are never scored keep cost 0, so a part may still land there, without gain or
  // penalty from its looks.
  for (int i = 0; i < kFdPatchCells; ++i) map[i] = 0;
  LbpPrepare(&c, 0, 1.0, m->patch_integral, kFdPatch + 1);
  const int half = c.win_w / 2;
  const int lim = kFdPatch - c.win_w;
  // The areas are given for window centres, so half a window is taken off to get corners. With a
  // 15-pixel window half is 7, and part 0 scans y from 3 to 42, which are centres 10 to 49.
  for (int y = std::max(0, kSearch[p][1] - half); y < std::min(kSearch[p][3] - half, lim); ++y) {
    for (int x = std::max(0, kSearch[p][0] - half); x < std::min(kSearch[p][2] - half, lim); ++x) {
      if (!LbpFits(c.prep[0], x, y, kFdPatch, kFdPatch)) continue;
      // The integral image has one more column than the patch, so its rows are 81 entries apart.
      const int64_t s = LbpCascadeScore(c, c.prep[0], y * (kFdPatch + 1) + x);
      map[(y + half) * kFdPatch + x + half] = double(s) * kAppScale;
    }
  }
}

// Two-dimensional transform of `f` in place: rows, then columns; idx gets arg-min cells.
void Distance2d(double* f, double* tmp, int32_t* ix, int32_t* idx) {
  int32_t v[kFdPatch];
  double z[kFdPatch + 1];
  int32_t iy[kFdPatch];
  for (int y = 0; y < kFdPatch; ++y) FdDistance1d(f + y * kFdPatch, kFdPatch, 1, tmp + y * kFdPatch, ix + y * kFdPatch, v, z);
  double col[kFdPatch];
  for (int x = 0; x < kFdPatch; ++x) {
    FdDistance1d(tmp + x, kFdPatch, kFdPatch, col, iy, v, z);
    for (int y = 0; y < kFdPatch; ++y) {
      f[y * kFdPatch + x] = col[y];
      // The column pass picks the row and the row pass had picked the column in that row: row 12
      // and column 33 give cell 993.
      idx[y * kFdPatch + x] = ix[iy[y] * kFdPatch + x] + kFdPatch * iy[y];
    }
  }
}

}  // namespace

// Finds min over p of (q - p)^2 + f[p] for each q in linear time by keeping the lower envelope of
// the parabolas: v holds their centres, z the borders between them. It needs n >= 1, n entries in
// v and n + 1 in z, and d must not overlap f. For f = {0, 9, 0} it gives d = {0, 1, 0} and idx =
// {0, 0, 2}.
void FdDistance1d(const double* f, int n, int stride, double* d, int32_t* idx, int32_t* v, double* z) {
  auto F = [f, stride](int q) { return f[q * stride]; };
  int k = 0;
  v[0] = 0;
  z[0] = -kBig;
  z[1] = kBig;
  for (int q = 1; q < n; ++q) {
    double s = ((F(q) + double(q) * q) - (F(v[k]) + double(v[k]) * v[k])) / (2.0 * q - 2.0 * v[k]);
    // If q crosses the last parabola at or left of where that one begins, that one is nowhere
    // lowest and is dropped.
    while (s <= z[k] && k > 0) {
      --k;
      s = ((F(q) + double(q) * q) - (F(v[k]) + double(v[k]) * v[k])) / (2.0 * q - 2.0 * v[k]);
    }
    // Happens after blocked cells: 1e200 / 0.01 = 1e202 at cell 0 and a small cost at cell 1 put s
    // near -5e201, below z[0].
    if (k == 0 && s <= z[0]) {
      v[0] = q;  // q's parabola lies below everything so far
      z[1] = kBig;
      continue;
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = kBig;
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < q) ++k;
    const double dq = q - v[k];
    d[q] = dq * dq + F(v[k]);
    idx[q] = v[k];
  }
}

// Parses the cascades first, then 251 bytes per component behind a 4-byte count. On false the
// model may be partly overwritten and must not be run.
bool FdPartModelLoad(FdPartModel* m, const FdPartTables& t) {
  for (int p = 0; p < kFdParts; ++p) {
    if (!LbpCascadeLoad(&m->part[p], t.part[p], t.words[p]) || m->part[p].win_w > kFdPatch) return false;
    LbpCascadeWeights(&m->part[p]);
  }
  if (t.mix_bytes < 4) return false;
  const int32_t k = Le32(t.mix);
  // k is bounded before it enters the size product, and the size is proved before a component is
  // read.
  if (k < 1 || k > kFdMaxComponents || t.mix_bytes < 4 + size_t(k) * kFdComponentBytes) return false;
  m->components = k;
  for (int c = 0; c < k; ++c) {
    const uint8_t* b = t.mix + 4 + c * kFdComponentBytes;
    FdComponent& o = m->comp[c];
    std::memcpy(o.parent, b, 9);
    std::memcpy(o.child, b + 9, 81);
    std::memcpy(o.order, b + 90, 9);
    for (int p = 0; p < kFdParts; ++p) {
      o.weight[p] = LeDouble(b + 99 + 8 * p);
      o.anchor[p][0] = Le32(b + 171 + 8 * p);
      o.anchor[p][1] = Le32(b + 175 + 8 * p);
    }
    o.prior = LeDouble(b + 243);
    // Every part number must name a part; the root comes first.
    int roots = 0;
    for (int p = 0; p < kFdParts; ++p) {
      if (o.order[p] >= kFdParts || (o.parent[p] != kFdNoPart && o.parent[p] >= kFdParts)) return false;
      roots += o.parent[p] == kFdNoPart;
      for (int j = 0; j < kFdParts && o.child[p][j] != kFdNoPart; ++j) {
        if (o.child[p][j] >= kFdParts) return false;
      }
      if (std::abs(o.anchor[p][0]) >= kFdPatch || std::abs(o.anchor[p][1]) >= kFdPatch) return false;
    }
    // Written as !(prior > 0) so that NaN is refused along with zero and negatives, for which
    // FdPartModelRun could not use the logarithm.
    if (roots != 1 || o.parent[o.order[0]] != kFdNoPart || !(o.prior > 0)) return false;
  }
  return true;
}

double FdPartModelRun(FdPartModel* m, const uint8_t* patch, int32_t pos[kFdParts][2]) {
  LbpIntegral(patch, kFdPatch, kFdPatch, m->patch_integral);
  for (int p = 0; p < kFdParts; ++p) Appearance(m, p);
  double best = -INFINITY;
  for (int c = 0; c < m->components; ++c) {
    const FdComponent& o = m->comp[c];
    for (auto& map : m->msg) {
      for (double& v : map) v = kBig;
    }
    double score = 0;
    int root_cell = 0;
    // The order starts at the root, so walking it backwards has the children's messages ready when
    // their parent adds them.
    for (int k = kFdParts - 1; k >= 0; --k) {
      const int p = o.order[k];
      const int dx = o.anchor[p][0], dy = o.anchor[p][1];
      double* w = m->work[0];
      for (int y = 0; y < kFdPatch; ++y) {
        for (int x = 0; x < kFdPatch; ++x) {
          // The map is indexed by the parent's cell; the anchor leads from there to the part's
          // ideal cell.
          const int sx = x + dx, sy = y + dy;
          double v = kBig;
          if (sx >= 0 && sx < kFdPatch && sy >= 0 && sy < kFdPatch) {
            const int at = sy * kFdPatch + sx;
            v = m->app[p][at];
            for (int j = 0; j < kFdParts && o.child[p][j] != kFdNoPart; ++j) v += m->msg[o.child[p][j]][at];
          }
          w[y * kFdPatch + x] = v;
        }
      }
      if (o.parent[p] == kFdNoPart) {
        double lo = w[0];
        root_cell = 0;
        for (int i = 1; i < kFdPatchCells; ++i) {
          if (w[i] < lo) {
            lo = w[i];
            root_cell = i;
          }
        }
        score = -lo;
        continue;
      }
      const double wt = std::max(o.weight[p], 1e-12);
      // The transform charges exactly 1 per squared pixel. Dividing first and multiplying
      // afterwards makes that the weight: at 0.01, a shift of 5 pixels costs 0.25.
      for (int i = 0; i < kFdPatchCells; ++i) w[i] /= wt;
      Distance2d(w, m->work[1], m->row_idx, m->idx[p]);
      for (int i = 0; i < kFdPatchCells; ++i) {
        m->msg[p][i] = w[i] * wt;
        // Moves the index back from parent-based to real patch cells: an anchor of (15, -20) adds
        // 15 - 1600 = -1585.
        m->idx[p][i] += dx + kFdPatch * dy;
      }
    }
    const double total = score + std::log(o.prior);
    // Ties keep the earlier component, and a NaN total never wins.
    if (!(total > best)) continue;
    best = total;
    int cell[kFdParts] = {};
    // Root first this time, because each part looks up its best cell at the cell already chosen
    // for its parent.
    for (int k = 0; k < kFdParts; ++k) {
      const int p = o.order[k];
      if (o.parent[p] == kFdNoPart) {
        cell[p] = root_cell;
      } else {
        const int i = m->idx[p][cell[o.parent[p]]];
        cell[p] = std::min(std::max(i, 0), kFdPatchCells - 1);
      }
      pos[p][0] = cell[p] % kFdPatch;
      pos[p][1] = cell[p] / kFdPatch;
    }
  }
  return best;
}
