// Blur: the energy of 64 x 64 gradient blocks falls as the picture is smoothed; a sharp
// picture loses much of it in the first passes, a blurred one little.
#include <cstring>

#include "analysis/vqd/vqd_detect.h"
#include "analysis/vqd/vqd_ops.h"

namespace vqd {
namespace {

constexpr uint32_t kBlock = 64;
// Planes a and b are packed, with w as their stride. mag holds the gradients of one block and is
// overwritten by each BlockEnergy call.
struct Area {
  uint8_t* a;
  uint8_t* b;
  uint32_t w, h;
  uint16_t* scratch;
  int16_t* mag;
};

// `passes` smoothing passes, alternately A into B and B into A, starting with `from`.
int32_t Smooth(const Area& ar, bool fromA, uint32_t passes) {
  // An odd number of passes ends in the other plane, an even number in the starting one. From the
  // second pass on, the starting plane is overwritten, so its energies must be taken before this
  // call.
  for (uint32_t i = 0; i < passes; ++i, fromA = !fromA) {
    const uint8_t* s = fromA ? ar.a : ar.b;
    if (vqdops::Filter3x3({s, ar.w, ar.w, ar.h}, fromA ? ar.b : ar.a, ar.w, ar.scratch) != 0)
      return -1;
  }
  return 0;
}

// Sum of m >> 1 over one block of a plane.
int32_t BlockEnergy(const Area& ar, const uint8_t* plane, uint32_t block, uint32_t* e) {
  // With w = 320 there are 5 columns, so block 7 is row 1, column 2 and starts at 64 * 320 + 128 =
  // 20,608.
  const uint32_t cols = ar.w / kBlock;
  const uint8_t* p = plane + static_cast<size_t>(block / cols) * kBlock * ar.w +
                     (block % cols) * kBlock;
  if (vqdops::GradMag({p, ar.w, kBlock, kBlock}, ar.mag) != 0) return -1;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < kBlock * kBlock; ++i) sum += static_cast<uint32_t>(ar.mag[i] >> 1);
  *e = sum;
  return 0;
}

int32_t Energies(const Area& ar, const uint8_t* plane, uint32_t blocks, uint32_t* e) {
  for (uint32_t i = 0; i < blocks; ++i)
    if (BlockEnergy(ar, plane, i, &e[i]) != 0) return -1;
  return 0;
}

}  // namespace

// Keeps the list in falling order of d and drops the last entry on an insert. The strict
// comparison leaves the earlier block ahead on a tie.
void KeepLargest(BlurKept kept[kBlurKept], uint32_t block, uint32_t d) {
  if (d < kBlurMinD) return;
  for (uint32_t i = 0; i < kBlurKept; ++i) {
    if (d > kept[i].d) {
      for (uint32_t j = kBlurKept - 1; j > i; --j) kept[j] = kept[j - 1];
      kept[i] = {block, d};
      return;
    }
  }
}

// am is the change between passes 1 and 10 in thousandths of the energy left after pass 18; more
// change means a lower score. d = 30,000 and s = 20,000 give am = 1,500 and 50 - 11 = 39. The
// ranges join without a jump: 490 and 491 give 60, 1,000 and 1,001 give 43, 4,480 and 4,481 give
// 15.
uint32_t BlurScore(const BlurSums& m, uint32_t level) {
  uint64_t am = 0;
  if (m.s > 2048) {
    if (m.s <= 11500 && m.d <= 9450) return 100;
    am = m.d * 1000 / m.s;
  }
  if (am == 0) {
    // Reached when s is too small to divide by or the quotient rounds to 0. Only levels above 2
    // then compare pass 1 with pass 10.
    if (level <= 2 || m.t <= 1024) return 100;
    am = m.u * 660 / m.t;
  }
  if (am > 4480) return static_cast<uint32_t>(67200 / am + 1);
  if (am > 1000) return static_cast<uint32_t>(50 - (am >> 7));
  if (am <= 490) return static_cast<uint32_t>(100 - am / 12);
  return static_cast<uint32_t>(76 - am / 30);
}

int32_t MeasureBlur(const Pic& pic, const Window& win, uint32_t level, const Work& work,
                    uint32_t* score) {
  if (!pic.luma || !work.p || !score) return -21;
  Area ar{};
  ar.w = win.w / kBlock * kBlock;
  ar.h = win.h / kBlock * kBlock;
  if (!ar.w || !ar.h || ar.w > pic.w || ar.h > pic.h) return -22;
  uint32_t ox = (pic.w - ar.w) / 2, oy = (pic.h - ar.h) / 2;
  // The height is a multiple of 64 here, so 1,088 means 17 rows of blocks. Cutting 32 lines at the
  // top and bottom leaves 16.
  if (ar.h >= 1088) {
    oy += (ar.h - 1024) / 2;
    ar.h = 1024;
  }
  const uint32_t plane = BlurPlane(work.maxW, work.maxH);
  const uint32_t table = BlurTable(work.maxW, work.maxH);
  const uint32_t blocks = (ar.w / kBlock) * (ar.h / kBlock);
  if (static_cast<uint64_t>(ar.w) * ar.h > plane || blocks * 4ull > table ||
      work.size < BlurWork(work.maxW, work.maxH) || vqdops::FilterScratch(ar.w) > 4096)
    return -22;
  ar.a = work.p;
  ar.b = work.p + plane;
  uint32_t* e1 = reinterpret_cast<uint32_t*>(work.p + 2 * plane);
  uint32_t* e10 = reinterpret_cast<uint32_t*>(work.p + 2 * plane + table);
  ar.mag = reinterpret_cast<int16_t*>(work.p + 2 * plane + 4 * table);
  ar.scratch = reinterpret_cast<uint16_t*>(work.p + 2 * plane + 4 * table + kBlurMagBytes);

  const vqdops::Plane area{pic.luma + static_cast<size_t>(oy) * pic.lumaStride + ox,
                           pic.lumaStride, ar.w, ar.h};
  if (vqdops::Filter3x3(area, ar.a, ar.w, ar.scratch) != 0) return -22;
  if (Energies(ar, ar.a, blocks, e1) != 0) return -22;
  if (Smooth(ar, true, 9) != 0) return -22;  // ten passes: the result is in B
  if (Energies(ar, ar.b, blocks, e10) != 0) return -22;

  BlurKept kept[kBlurKept] = {};  // unused places stay at block 0 with d = 0
  for (uint32_t i = 0; i < blocks; ++i)
    KeepLargest(kept, i, e1[i] > e10[i] ? e1[i] - e10[i] : e10[i] - e1[i]);
  if (Smooth(ar, false, 8) != 0) return -22;  // eighteen passes: B again
  BlurSums m{};
  // Every place is measured, so an unused one adds block 0 to s, t and u but nothing to d.
  for (const BlurKept& k : kept) {
    uint32_t e18 = 0;
    if (BlockEnergy(ar, ar.b, k.block, &e18) != 0) return -22;
    m.s += e18;
    m.d += k.d;
    m.t += e10[k.block];
    m.u += e1[k.block];
  }
  *score = BlurScore(m, level);
  return 0;
}

}  // namespace vqd
