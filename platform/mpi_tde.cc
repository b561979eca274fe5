// TDE: jobs collect operations; EndJob runs them in order on the run's physical
// memory, CancelJob drops them. Surfaces are checked against the physical memory
// before anything is touched.
#include "platform/mpi_tde.h"

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "core/osal/osal.h"
#include "platform/mpi_sys_calls.h"
#include "platform/physmem.h"

namespace {

// Bytes per pixel; Pixels accepts no format but the 16-bit ARGB1555.
constexpr HI_U32 kBpp = 2;

// Jobs still being collected, by handle. The lock guards these fields only; the operations run
// without it.
struct TdeState {
  OsalMutex lock;
  TDE_HANDLE next = 1;
  std::map<TDE_HANDLE, std::vector<std::function<void()>>> jobs;
  bool regionDeflicker = false;
};

TdeState& State() {
  // Allocated once and never freed, so no static destructor can take it away from a late call.
  static TdeState* s = new TdeState;
  return *s;
}

// The pixels of a rectangle of a surface, or null when any of it lies outside the
// surface or the physical memory.
uint16_t* Pixels(const TDE2_SURFACE_S& s, const TDE2_RECT_S& r) {
  // Negative positions must be refused before the casts below, which would turn them into large
  // unsigned values. An empty rectangle is an error too, not a drawing of nothing.
  if (s.enColorFmt != TDE2_COLOR_FMT_ARGB1555 || r.s32Xpos < 0 || r.s32Ypos < 0 || r.u32Width == 0 ||
      r.u32Height == 0)
    return nullptr;
  // Added in 64 bits so the edge cannot wrap: x = 10 with width 0xFFFFFFFF gives 0x100000009 and
  // is refused, while a 32-bit sum would give 9 and pass.
  const uint64_t right = uint64_t{static_cast<uint32_t>(r.s32Xpos)} + r.u32Width;
  const uint64_t bottom = uint64_t{static_cast<uint32_t>(r.s32Ypos)} + r.u32Height;
  if (right > s.u32Width || bottom > s.u32Height || s.u32Stride < uint64_t{s.u32Width} * kBpp) return nullptr;
  // The whole surface has to lie in physical memory, not just the rectangle. PhysToVirt is given a
  // 32-bit length, so a larger product is refused before the cast could cut it short.
  const uint64_t len = uint64_t{s.u32Stride} * s.u32Height;
  if (len > 0xFFFFFFFFu) return nullptr;
  auto* base = static_cast<uint8_t*>(plat::PhysToVirt(s.u32PhyAddr, static_cast<uint32_t>(len)));
  if (!base) return nullptr;
  // Rows advance by the stride in bytes and columns by kBpp: with stride 128, x = 3 and y = 2 the
  // pixel lies 262 bytes after the base.
  return reinterpret_cast<uint16_t*>(base + uint64_t{static_cast<uint32_t>(r.s32Ypos)} * s.u32Stride +
                                     uint64_t{static_cast<uint32_t>(r.s32Xpos)} * kBpp);
}

// Appends to a job that is still open. Once EndJob or CancelJob has removed the handle, the
// operation is refused.
HI_S32 AddOp(TDE_HANDLE h, std::function<void()> op) {
  TdeState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  auto it = s.jobs.find(h);
  if (it == s.jobs.end()) return HI_ERR_TDE_INVALID_HANDLE;
  it->second.push_back(std::move(op));
  return HI_SUCCESS;
}

// Scales src into dst by nearest pixel; the same size is a plain copy.
void Scale(const TDE2_SURFACE_S& ss, const TDE2_RECT_S& sr, const TDE2_SURFACE_S& ds, const TDE2_RECT_S& dr,
           bool deflicker) {
  uint16_t* src = Pixels(ss, sr);
  uint16_t* dst = Pixels(ds, dr);
  if (!src || !dst) return;
  const uint32_t sstep = ss.u32Stride / kBpp, dstep = ds.u32Stride / kBpp;
  // The filter changes pixels even at equal size, so it does not take this path. Rows are copied
  // one by one because the strides may differ and the bytes beside the rectangle must stay
  // untouched.
  if (!deflicker && sr.u32Width == dr.u32Width && sr.u32Height == dr.u32Height) {
    for (uint32_t y = 0; y < dr.u32Height; ++y)
      std::memcpy(dst + uint64_t{y} * dstep, src + uint64_t{y} * sstep, uint64_t{dr.u32Width} * kBpp);
    return;
  }
  for (uint32_t y = 0; y < dr.u32Height; ++y) {
    // Rounds down, so the result stays below the source height. Four source rows into two give
    // rows 0 and 2; two into four give 0, 0, 1, 1. The product needs 64 bits for large sizes.
    const uint32_t sy = static_cast<uint32_t>(uint64_t{y} * sr.u32Height / dr.u32Height);
    const uint16_t* sl = src + uint64_t{sy} * sstep;
    // The anti-flicker filter averages a line with its neighbours' colour.
    const uint16_t* up = sy > 0 && deflicker ? sl - sstep : sl;
    // The first and last source rows serve as their own missing neighbour, so nothing outside the
    // source rectangle is read.
    const uint16_t* dn = sy + 1 < sr.u32Height && deflicker ? sl + sstep : sl;
    uint16_t* dl = dst + uint64_t{y} * dstep;
    for (uint32_t x = 0; x < dr.u32Width; ++x) {
      const uint32_t sx = static_cast<uint32_t>(uint64_t{x} * sr.u32Width / dr.u32Width);
      uint16_t p = sl[sx];
      if (deflicker) {
        // The alpha bit comes from the centre pixel alone and is not averaged.
        uint32_t out = p & 0x8000;
        for (uint32_t shift : {10u, 5u, 0u}) {
          // The weights 1, 2, 1 add up to 4, so a channel stays within its 5 bits. A value of 31
          // between two zeros becomes 62 / 4 = 15.
          const uint32_t c = (((up[sx] >> shift) & 31) + 2 * ((p >> shift) & 31) + ((dn[sx] >> shift) & 31)) / 4;
          out |= c << shift;
        }
        p = static_cast<uint16_t>(out);
      }
      dl[x] = p;
    }
  }
}

// Common path of copy, resize and anti-flicker copy. The call is logged first, with zeros for null
// pointers, so refused calls show up in the log as well.
HI_S32 AddScale(const char* call, TDE_HANDLE h, const TDE2_SURFACE_S* ss, const TDE2_RECT_S* sr,
                const TDE2_SURFACE_S* ds, const TDE2_RECT_S* dr, bool deflicker) {
  if (HI_S32 r = plat::MpiEnter(call, "job=%d src=%#x %d,%d,%ux%u dst=%#x %d,%d,%ux%u", h, ss ? ss->u32PhyAddr : 0,
                                sr ? sr->s32Xpos : 0, sr ? sr->s32Ypos : 0, sr ? sr->u32Width : 0,
                                sr ? sr->u32Height : 0, ds ? ds->u32PhyAddr : 0, dr ? dr->s32Xpos : 0,
                                dr ? dr->s32Ypos : 0, dr ? dr->u32Width : 0, dr ? dr->u32Height : 0))
    return r;
  if (!ss || !sr || !ds || !dr || !Pixels(*ss, *sr) || !Pixels(*ds, *dr)) return HI_ERR_TDE_INVALID_PARA;
  // The structs are captured by value, so the caller's may be gone when EndJob runs this. Scale
  // resolves the pixels again at that time instead of keeping pointers from the check.
  return AddOp(h, [s = *ss, a = *sr, d = *ds, b = *dr, deflicker] { Scale(s, a, d, b, deflicker); });
}

}  // namespace

HI_S32 HI_TDE2_Open() { return plat::MpiEnter("HI_TDE2_Open"); }
void HI_TDE2_Close() { plat::MpiEnter("HI_TDE2_Close"); }

TDE_HANDLE HI_TDE2_BeginJob() {
  if (HI_S32 r = plat::MpiEnter("HI_TDE2_BeginJob")) return r;
  TdeState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  const TDE_HANDLE h = s.next++;
  if (s.next <= 0) s.next = 1;
  // Creates the empty operation list; without it AddOp and EndJob would not find the handle. A job
  // without operations can therefore be ended successfully.
  s.jobs[h];
  return h;
}

HI_S32 HI_TDE2_EndJob(TDE_HANDLE h, HI_BOOL sync, HI_BOOL block, HI_U32 timeoutMs) {
  if (HI_S32 r = plat::MpiEnter("HI_TDE2_EndJob", "job=%d sync=%d block=%d timeout=%u", h, sync, block, timeoutMs))
    return r;
  // The list is taken out under the lock and run after its release, so other threads can open and
  // fill jobs meanwhile. The handle is gone before the first operation runs, and ending it again
  // returns HI_ERR_TDE_INVALID_HANDLE.
  std::vector<std::function<void()>> ops;
  {
    TdeState& s = State();
    std::lock_guard<OsalMutex> g(s.lock);
    auto it = s.jobs.find(h);
    if (it == s.jobs.end()) return HI_ERR_TDE_INVALID_HANDLE;
    ops = std::move(it->second);
    s.jobs.erase(it);
  }
  for (auto& op : ops) op();
  return HI_SUCCESS;
}

HI_S32 HI_TDE2_CancelJob(TDE_HANDLE h) {
  if (HI_S32 r = plat::MpiEnter("HI_TDE2_CancelJob", "job=%d", h)) return r;
  TdeState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  return s.jobs.erase(h) ? HI_SUCCESS : HI_ERR_TDE_INVALID_HANDLE;
}

HI_S32 HI_TDE2_QuickFill(TDE_HANDLE h, const TDE2_SURFACE_S* d, const TDE2_RECT_S* r, HI_U32 value) {
  if (HI_S32 e = plat::MpiEnter("HI_TDE2_QuickFill", "job=%d dst=%#x %d,%d,%ux%u value=%#x", h, d ? d->u32PhyAddr : 0,
                                r ? r->s32Xpos : 0, r ? r->s32Ypos : 0, r ? r->u32Width : 0, r ? r->u32Height : 0,
                                value))
    return e;
  // Surface errors are reported before an unknown handle, which only AddOp detects.
  if (!d || !r || !Pixels(*d, *r)) return HI_ERR_TDE_INVALID_PARA;
  return AddOp(h, [s = *d, rc = *r, value] {
    uint16_t* p = Pixels(s, rc);
    if (!p) return;
    const uint32_t step = s.u32Stride / kBpp;
    for (uint32_t y = 0; y < rc.u32Height; ++y)
      for (uint32_t x = 0; x < rc.u32Width; ++x)
        p[uint64_t{y} * step + x] = static_cast<uint16_t>(((s.u32PhyAddr / kBpp + uint64_t{y} * step +
                                                             static_cast<uint32_t>(rc.s32Xpos) + x) &
                                                            1)
                                                               ? value >> 16
                                                               : value);
  });
}

HI_S32 HI_TDE2_QuickCopy(TDE_HANDLE h, const TDE2_SURFACE_S* ss, const TDE2_RECT_S* sr, const TDE2_SURFACE_S* ds,
                         const TDE2_RECT_S* dr) {
  // Copying must not scale, so unequal sizes stop here, with a log entry of their own because
  // AddScale is not reached. Null rectangles pass on to AddScale, which refuses them.
  if (sr && dr && (sr->u32Width != dr->u32Width || sr->u32Height != dr->u32Height)) {
    plat::MpiEnter("HI_TDE2_QuickCopy", "job=%d size mismatch", h);
    return HI_ERR_TDE_INVALID_PARA;
  }
  return AddScale("HI_TDE2_QuickCopy", h, ss, sr, ds, dr, false);
}

HI_S32 HI_TDE2_QuickResize(TDE_HANDLE h, const TDE2_SURFACE_S* ss, const TDE2_RECT_S* sr, const TDE2_SURFACE_S* ds,
                           const TDE2_RECT_S* dr) {
  return AddScale("HI_TDE2_QuickResize", h, ss, sr, ds, dr, false);
}

HI_S32 HI_TDE2_QuickDeflicker(TDE_HANDLE h, const TDE2_SURFACE_S* ss, const TDE2_RECT_S* sr, const TDE2_SURFACE_S* ds,
                              const TDE2_RECT_S* dr) {
  return AddScale("HI_TDE2_QuickDeflicker", h, ss, sr, ds, dr, true);
}

HI_S32 HI_TDE2_EnableRegionDeflicker(HI_BOOL on) {
  if (HI_S32 r = plat::MpiEnter("HI_TDE2_EnableRegionDeflicker", "on=%d", on)) return r;
  TdeState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  s.regionDeflicker = on != HI_FALSE;
  return HI_SUCCESS;
}

HI_S32 HI_TDE2_Bitblit(TDE_HANDLE h, const TDE2_SURFACE_S* bs, const TDE2_RECT_S* br, const TDE2_SURFACE_S* fs,
                       const TDE2_RECT_S* fr, const TDE2_SURFACE_S* ds, const TDE2_RECT_S* dr, const TDE2_OPT_S* opt) {
  if (HI_S32 r = plat::MpiEnter("HI_TDE2_Bitblit", "job=%d fg=%#x dst=%#x key=%d", h, fs ? fs->u32PhyAddr : 0,
                                ds ? ds->u32PhyAddr : 0, opt ? opt->bColorKey : 0))
    return r;
  // There is no scaling here: background, foreground and destination rectangles must have the same
  // size, since one x and y index all three.
  if (!bs || !br || !fs || !fr || !ds || !dr || fr->u32Width != dr->u32Width || fr->u32Height != dr->u32Height ||
      br->u32Width != dr->u32Width || br->u32Height != dr->u32Height || !Pixels(*bs, *br) || !Pixels(*fs, *fr) ||
      !Pixels(*ds, *dr))
    return HI_ERR_TDE_INVALID_PARA;
  // Without options the foreground is copied as it is, alpha bit included.
  const bool key = opt && opt->bColorKey;
  return AddOp(h, [b = *bs, bri = *br, f = *fs, fri = *fr, d = *ds, dri = *dr, key] {
    const uint16_t* bp = Pixels(b, bri);
    const uint16_t* fp = Pixels(f, fri);
    uint16_t* dp = Pixels(d, dri);
    if (!bp || !fp || !dp) return;
    for (uint32_t y = 0; y < dri.u32Height; ++y)
      for (uint32_t x = 0; x < dri.u32Width; ++x) {
        // Both inputs are read before the write, so the destination may be the very rectangle of
        // the background. With the key on, 0x8000 leaves the background and 0x7FFF replaces it.
        const uint16_t fg = fp[uint64_t{y} * (f.u32Stride / kBpp) + x];
        const uint16_t bg = bp[uint64_t{y} * (b.u32Stride / kBpp) + x];
        dp[uint64_t{y} * (d.u32Stride / kBpp) + x] = key && (fg & 0x8000) ? bg : fg;
      }
  });
}

namespace plat {

// Drops open jobs without running them. The handle counter goes on, so the next job does not take
// the number of a dropped one.
void TdeReset() {
  TdeState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  s.jobs.clear();
  s.regionDeflicker = false;
}

}  // namespace plat
