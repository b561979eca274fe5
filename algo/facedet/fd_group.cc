/*
 * Merges overlapping window hits into averaged face rectangles. FdGroup compares every pair of
 * hits and joins similar ones in a union-find forest, then sums each class and averages those with
 * enough members. Similarity chains: two hits that differ a lot still share a face when others
 * link them. All state lives in the caller's work buffers, which are reset for the hits in use.
 */
#include "algo/facedet/fd_group.h"

#include <algorithm>
#include <cstdlib>

// Each of the four edges may differ by eps / 2 of the summed smaller sides, in 16-bit fixed point.
// Two 100 x 100 boxes at eps 0.2 may differ by 20 pixels but not 21.
bool FdSimilar(const FdHitBox& a, const FdHitBox& b, double eps) {
  const int64_t d = static_cast<int64_t>(eps * 32768 + 0.5);
  const int64_t lim = d * (std::min(a.w, b.w) + std::min(a.h, b.h));
  auto ok = [lim](int64_t diff) { return lim >= (std::llabs(diff) << 16); };
  return ok(int64_t(a.x) - b.x) && ok(int64_t(a.y) - b.y) && ok(int64_t(a.x) + a.w - b.x - b.w) &&
         ok(int64_t(a.y) + a.h - b.y - b.h);
}

bool FdSimilarF(const FdGroupFace& a, const FdGroupFace& b, float eps) {
  const double e = double(std::min(a.w, b.w) + std::min(a.h, b.h)) * double(eps) * 0.5;
  auto ok = [e](int64_t diff) { return double(std::llabs(diff)) <= e; };
  return ok(int64_t(a.x) - b.x) && ok(int64_t(a.y) - b.y) && ok(int64_t(a.x) + a.w - b.x - b.w) &&
         ok(int64_t(a.y) + a.h - b.y - b.h);
}

namespace {

int Find(int32_t* parent, int i) {
  int root = i;
  while (parent[root] != root) root = parent[root];
  // Points every node on the path straight at the root, which keeps later lookups short.
  while (parent[i] != root) {
    const int next = parent[i];
    parent[i] = root;
    i = next;
  }
  return root;
}

void Union(FdGroupWork* w, int a, int b) {
  a = Find(w->parent, a);
  b = Find(w->parent, b);
  if (a == b) return;
  // The shallower tree goes under the deeper one, so depth grows just when both are equal.
  if (w->rank[a] < w->rank[b]) std::swap(a, b);
  w->parent[b] = a;
  if (w->rank[a] == w->rank[b]) ++w->rank[a];
}

}  // namespace

int FdGroup(const FdHitBox* hits, int n, double eps, int min_members, FdGroupWork* work,
            FdGroupFace* out) {
  n = std::min(n, kFdMaxHits);
  for (int i = 0; i < n; ++i) {
    work->parent[i] = i;
    work->rank[i] = 0;
  }
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (FdSimilar(hits[i], hits[j], eps)) Union(work, i, j);
    }
  }
  // Labels numbered in order of each class's first member; label[root] holds it.
  int classes = 0;
  for (int i = 0; i < n; ++i) work->label[i] = -1;
  for (int i = 0; i < n; ++i) {
    const int r = Find(work->parent, i);
    if (work->label[r] < 0) {
      work->label[r] = classes;
      for (auto& v : work->sum[classes]) v = 0;
      ++classes;
    }
    int64_t* s = work->sum[work->label[r]];
    s[0] += 1;
    s[1] += hits[i].x;
    s[2] += hits[i].y;
    s[3] += hits[i].w;
    s[4] += hits[i].h;
  }
  int faces = 0;
  for (int c = 0; c < classes; ++c) {
    const int64_t* s = work->sum[c];
    if (s[0] <= min_members) continue;
    const float inv = 1.0f / static_cast<float>(s[0]);
    // Adding 0.5 before truncation rounds to nearest.
    auto avg = [inv](int64_t v) { return static_cast<int32_t>(double(v) * double(inv) + 0.5); };
    out[faces++] = {avg(s[1]), avg(s[2]), avg(s[3]), avg(s[4]), static_cast<int32_t>(s[0])};
  }
  return faces;
}
