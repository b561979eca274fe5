/*
 * Keeps the settings of each VO channel in one table behind one lock. Each HI_MPI_VO call here
 * passes MpiEnter first and returns at once if that gives a nonzero result, then refuses a null
 * pointer, then lets WithChn check the numbers and run a small callback on the channel's entry.
 * Attribute, position and enable changes are also written to the "vo" chip log, while field mode,
 * frame rate and zoom are only stored. Tests read an entry back as a copy through VoChnState and
 * clear everything with VoReset.
 */
#include "platform/mpi_vo.h"

#include <mutex>
#include <string>

#include "core/osal/osal.h"
#include "platform/mpi_sys_calls.h"
#include "platform/mpi_vo_dev.h"
#include "platform/run_env.h"

namespace {

struct VoState {
  OsalMutex lock;
  plat::VoChnView chn[VO_MAX_DEV_NUM][VO_MAX_CHN_NUM]{};
};

// Created on first use and never deleted, so the table outlives static destruction.
VoState& State() {
  static VoState* s = new VoState;
  return *s;
}

bool Ok(HI_S32 dev, HI_S32 chn) { return dev >= 0 && dev < VO_MAX_DEV_NUM && chn >= 0 && chn < VO_MAX_CHN_NUM; }
// Meant for a pair that Ok refused: a device in range then means the channel was wrong. 3/36 gives
// INVALID_CHNID, 10/0 and 10/36 give INVALID_DEVID.
HI_S32 Bad(HI_S32 dev) { return dev >= 0 && dev < VO_MAX_DEV_NUM ? HI_ERR_VO_INVALID_CHNID : HI_ERR_VO_INVALID_DEVID; }

// The callback returns nothing, so a pair in range gives HI_SUCCESS. It runs with the lock held
// and must not call WithChn again.
template <typename F>
HI_S32 WithChn(HI_S32 dev, HI_S32 chn, F f) {
  if (!Ok(dev, chn)) return Bad(dev);
  VoState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  f(s.chn[dev][chn]);
  return HI_SUCCESS;
}

}  // namespace

HI_S32 HI_MPI_VO_SetChnAttr(HI_S32 d, HI_S32 c, const VO_CHN_ATTR_S* a) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_SetChnAttr", "dev=%d chn=%d", d, c)) return r;
  if (!a) return HI_ERR_VO_NULL_PTR;
  return WithChn(d, c, [&](plat::VoChnView& v) {
    v.attr = *a;
    // The rectangle's origin replaces any position set earlier: after SetChnDispPos 100,50,
    // attributes with a rectangle at 0,0 put the channel back at 0,0.
    v.posX = a->stRect.s32X;
    v.posY = a->stRect.s32Y;
    plat::AppendChipLog("vo", "dev " + std::to_string(d) + " chn " + std::to_string(c) + " attr " +
                                  std::to_string(a->stRect.s32X) + "," + std::to_string(a->stRect.s32Y) + "," +
                                  std::to_string(a->stRect.u32Width) + "x" + std::to_string(a->stRect.u32Height) +
                                  " prio=" + std::to_string(a->u32Priority) +
                                  " deflicker=" + std::to_string(a->bDeflicker));
  });
}

HI_S32 HI_MPI_VO_GetChnAttr(HI_S32 d, HI_S32 c, VO_CHN_ATTR_S* a) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_GetChnAttr", "dev=%d chn=%d", d, c)) return r;
  if (!a) return HI_ERR_VO_NULL_PTR;
  return WithChn(d, c, [&](plat::VoChnView& v) { *a = v.attr; });
}

HI_S32 HI_MPI_VO_EnableChn(HI_S32 d, HI_S32 c) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_EnableChn", "dev=%d chn=%d", d, c)) return r;
  return WithChn(d, c, [&](plat::VoChnView& v) {
    // Logged only on a real change; enabling twice succeeds and leaves one line.
    if (!v.enabled) plat::AppendChipLog("vo", "dev " + std::to_string(d) + " chn " + std::to_string(c) + " enable");
    v.enabled = true;
  });
}

HI_S32 HI_MPI_VO_DisableChn(HI_S32 d, HI_S32 c) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_DisableChn", "dev=%d chn=%d", d, c)) return r;
  return WithChn(d, c, [&](plat::VoChnView& v) {
    if (v.enabled) plat::AppendChipLog("vo", "dev " + std::to_string(d) + " chn " + std::to_string(c) + " disable");
    v.enabled = false;
  });
}

HI_S32 HI_MPI_VO_SetChnField(HI_S32 d, HI_S32 c, HI_S32 f) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_SetChnField", "dev=%d chn=%d field=%d", d, c, f)) return r;
  return WithChn(d, c, [&](plat::VoChnView& v) { v.field = f; });
}

HI_S32 HI_MPI_VO_SetChnFrameRate(HI_S32 d, HI_S32 c, HI_S32 fps) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_SetChnFrameRate", "dev=%d chn=%d fps=%d", d, c, fps)) return r;
  return WithChn(d, c, [&](plat::VoChnView& v) { v.frameRate = fps; });
}

HI_S32 HI_MPI_VO_SetZoomInWindow(HI_S32 d, HI_S32 c, const VO_ZOOM_ATTR_S* z) {
  // The arguments are read before the null check below, so a null pointer is passed on as zeros.
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_SetZoomInWindow", "dev=%d chn=%d x=%d y=%d w=%u h=%u", d, c,
                                z ? z->stZoomRect.s32X : 0, z ? z->stZoomRect.s32Y : 0,
                                z ? z->stZoomRect.u32Width : 0, z ? z->stZoomRect.u32Height : 0))
    return r;
  if (!z) return HI_ERR_VO_NULL_PTR;
  return WithChn(d, c, [&](plat::VoChnView& v) { v.zoom = *z; });
}

HI_S32 HI_MPI_VO_SetChnDispPos(HI_S32 d, HI_S32 c, const POINT_S* p) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_SetChnDispPos", "dev=%d chn=%d x=%d y=%d", d, c, p ? p->s32X : 0,
                                p ? p->s32Y : 0))
    return r;
  if (!p) return HI_ERR_VO_NULL_PTR;
  return WithChn(d, c, [&](plat::VoChnView& v) {
    // Only the position moves; attr.stRect stays, so GetChnAttr still returns the origin last
    // given to SetChnAttr.
    v.posX = p->s32X;
    v.posY = p->s32Y;
    plat::AppendChipLog("vo", "dev " + std::to_string(d) + " chn " + std::to_string(c) + " pos " +
                                  std::to_string(p->s32X) + "," + std::to_string(p->s32Y));
  });
}

namespace plat {

bool VoChnState(HI_S32 dev, HI_S32 chn, VoChnView* out) {
  return WithChn(dev, chn, [&](VoChnView& v) { *out = v; }) == HI_SUCCESS;
}

void VoReset() {
  // Called before this file's lock is taken, so the two table locks are not held together.
  VoDevReset();
  VoState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  for (auto& dev : s.chn)
    for (auto& c : dev) c = VoChnView{};
}

}  // namespace plat
