// VPSS: groups and their output ports. A port's picture is made when a consumer
// asks for it: the group takes the next picture of its input (the source bound to
// {VPSS, group, 0}: a VI channel, another group's port, or a frame sent to it),
// applies its frame rate, crop and pre-scale, and scales it to the port's size.
#include "platform/mpi_vpss.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "core/osal/osal.h"
#include "platform/clock.h"
#include "platform/frame_pool.h"
#include "platform/mpi_sys_calls.h"
#include "platform/mpi_vi.h"
#include "platform/pic_draw.h"
#include "platform/vpss_dump.h"

namespace {

// Thirteen values, one for each of kVpssGrpParamWords. A group starts with them and gets them back
// at every create.
constexpr VPSS_GRP_PARAM_S kDefaultParam = {{16, 16, 16, 16, 16, 8, 8, 8, 8, 8, 0, 0, 0}};
constexpr VPSS_CHN_NR_PARAM_S kDefaultNr = {{4, 4, 4, 4}};

// One output of a group, guarded by the group's lock. Its place in the input is kept here and not
// in the group, so ports with slow and fast consumers advance independently.
struct Port {
  bool enabled = false;
  VPSS_CHN_ATTR_S attr{};
  VPSS_CHN_MODE_S mode{};
  VPSS_CHN_NR_PARAM_S nr = kDefaultNr;
  // The start value stands for "nothing used yet"; TakeInput looks for a picture whose reference
  // differs from this one.
  HI_U32 lastSrcRef = 0xFFFFFFFF;  // time reference of the last input picture it used
  // A negative number turns the drop test off, so the first picture after a create or a reset is
  // kept whatever the rate.
  int64_t lastOutNo = -1;          // input frame number of its last picture (frame-rate control)
  plat::FramePool pool;
};

// Lock order: a group's lock only; it is never held while another group's port or
// a VI channel is asked for a picture.
struct Grp {
  OsalMutex lock;
  // Started implies created: a start needs an existing group, and both create and destroy clear
  // the started flag.
  bool created = false, started = false;
  VPSS_GRP_ATTR_S attr{};
  VPSS_GRP_PARAM_S param = kDefaultParam;
  VPSS_PRESCALE_INFO_S preScale{};
  VPSS_CROP_INFO_S crop{};
  VPSS_FRAME_RATE_S rate{-1, -1};
  HI_S32 field = 2;
  Port port[VPSS_MAX_CHN_NUM];
  plat::FramePool userPool;  // frames sent to the group: the last one, and those ports still read
  bool hasUser = false;
  int32_t userIdx = -1;  // buffer of the last frame sent, held by the group
  VIDEO_FRAME_S user{};
};

// Forgets the last frame sent; the caller holds the group's lock.
void DropUser(Grp& g) {
  // Gives back the group's own reference only. A port that is just reading the frame holds another
  // one, so its buffer stays until ReleaseInput. With no frame held the index passed is -1.
  g.userPool.Put(g.userIdx);
  g.userIdx = -1;
  // The description in user stays, with its time reference. SendUserFrame compares the next frame
  // with it, so a frame sent again after a reset still gets a new reference.
  g.hasUser = false;
}

// The array is made on first use and is not freed, so a Grp pointer stays valid after its group is
// destroyed, and no destructor runs at exit under a thread that still uses it.
Grp* Groups() {
  static Grp* g = new Grp[VPSS_MAX_GRP_NUM];
  return g;
}

bool GrpOk(HI_S32 g) { return g >= 0 && g < VPSS_MAX_GRP_NUM; }
bool ChnOk(HI_S32 c) { return c >= 0 && c < VPSS_MAX_CHN_NUM; }

// Checks group (and port) and returns the group, or null with *err set.
Grp* Find(HI_S32 grp, HI_S32* err, bool mustExist = true) {
  // The range is tested before the array is indexed. *err is written on failure only, so callers
  // set it to 0 first and decide by the returned pointer.
  if (!GrpOk(grp)) {
    *err = HI_ERR_VPSS_INVALID_DEVID;
    return nullptr;
  }
  // CreateGrp passes mustExist as false, since it needs the slot of a group that is not there yet.
  Grp* g = &Groups()[grp];
  if (mustExist && !g->created) {
    *err = HI_ERR_VPSS_UNEXIST;
    return nullptr;
  }
  return g;
}

// Copies one setting of an existing group out or in, under its lock.
template <typename T>
HI_S32 GrpGet(HI_S32 grp, T* out, T Grp::*field) {
  HI_S32 err = 0;
  Grp* g = Find(grp, &err);
  if (!g) return err;
  // The group is checked before the pointer, so a call that has both wrong reports the group.
  if (!out) return HI_ERR_VPSS_NULL_PTR;
  std::lock_guard<OsalMutex> l(g->lock);
  *out = g->*field;
  return HI_SUCCESS;
}

// Replaces the whole setting under the lock, so GetFrame sees the old or the new one and not a
// mixture. The values are stored as given; a setting with limits needs its own checks before the
// store, as in SetCropCfg.
template <typename T>
HI_S32 GrpPut(HI_S32 grp, const T* in, T Grp::*field) {
  HI_S32 err = 0;
  Grp* g = Find(grp, &err);
  if (!g) return err;
  if (!in) return HI_ERR_VPSS_NULL_PTR;
  std::lock_guard<OsalMutex> l(g->lock);
  g->*field = *in;
  return HI_SUCCESS;
}

// The same for one setting of a group's port.
template <typename T>
HI_S32 PortGet(HI_S32 grp, HI_S32 chn, T* out, T Port::*field) {
  HI_S32 err = 0;
  Grp* g = Find(grp, &err);
  if (!g) return err;
  if (!ChnOk(chn)) return HI_ERR_VPSS_INVALID_CHNID;
  if (!out) return HI_ERR_VPSS_NULL_PTR;
  std::lock_guard<OsalMutex> l(g->lock);
  *out = g->port[chn].*field;
  return HI_SUCCESS;
}

// Works on a disabled port too, so a port can be set up before it is enabled. The new value counts
// from the next picture the port makes.
template <typename T>
HI_S32 PortPut(HI_S32 grp, HI_S32 chn, const T* in, T Port::*field) {
  HI_S32 err = 0;
  Grp* g = Find(grp, &err);
  if (!g) return err;
  if (!ChnOk(chn)) return HI_ERR_VPSS_INVALID_CHNID;
  if (!in) return HI_ERR_VPSS_NULL_PTR;
  std::lock_guard<OsalMutex> l(g->lock);
  g->port[chn].*field = *in;
  return HI_SUCCESS;
}

// Declared ahead because the two call each other: TakeInput asks a source group through GetFrame,
// which takes that group's input in turn.
HI_S32 GetFrame(HI_S32 grp, HI_S32 chn, VIDEO_FRAME_INFO_S* out, HI_S32 ms);

// The next input picture of a group after `lastRef`; ReleaseInput undoes the take.
struct Input {
  // Filled by a successful TakeInput, after which ReleaseInput must run exactly once. On an error
  // there is nothing to release.
  VIDEO_FRAME_INFO_S frame{};
  MPP_CHN_S src{};
  bool fromUser = false;
  Grp* grp = nullptr;  // a user frame: its group and buffer, held until the release
  int32_t userIdx = -1;
};

// Must be called without the group's lock: it may wait, enter another group, or take that lock
// itself. With a VI channel or another group's port bound, the picture comes from there; with a
// decoder or nothing bound, it waits for a frame sent to the group.
HI_S32 TakeInput(HI_S32 grp, Grp& g, HI_U32 lastRef, HI_S32 ms, Input* in) {
  MPP_CHN_S dest{HI_ID_VPSS, grp, 0};
  if (plat::SysFindSource(dest, &in->src)) {
    if (in->src.enModId == HI_ID_VIU)
      return plat::ViTakeFrame(in->src.s32ChnId, lastRef, kVpssInputDepth, ms, &in->frame);
    // lastRef is not passed on: the source port remembers by itself which picture it used last.
    if (in->src.enModId == HI_ID_VPSS) return GetFrame(in->src.s32DevId, in->src.s32ChnId, &in->frame, ms);
    // A decoder sends each picture into the group like a user frame; other sources
    // deliver by sending frames themselves.
    if (in->src.enModId != HI_ID_VDEC) return HI_ERR_VPSS_BUF_EMPTY;
  }
  // Widened to 64 bits before the multiplication, so a long wait in milliseconds does not overflow
  // in microseconds. A negative ms gives a deadline that is not reached.
  const uint64_t deadline = ms < 0 ? UINT64_MAX : plat::MonotonicUs() + static_cast<uint64_t>(ms) * 1000;
  for (;;) {
    {
      // Locked anew for every look and released before the sleep, otherwise no sender could store
      // the frame this loop waits for.
      std::lock_guard<OsalMutex> l(g.lock);
      // Tests for a different reference, not a greater one, so a sender that starts counting from
      // the beginning again is still heard.
      if (g.hasUser && g.user.u32TimeRef != lastRef) {
        in->frame.stVFrame = g.user;
        in->fromUser = true;
        in->grp = &g;
        in->userIdx = g.userIdx;
        // The reference is taken under the same lock as the index was read; between two locks a
        // send could give the buffer back and reuse it.
        g.userPool.Ref(g.userIdx);  // a new send does not write over it while it is read
        return HI_SUCCESS;
      }
    }
    // Tested after the look at the frame, so a call with ms = 0 still gets a frame that is already
    // there.
    if (plat::MonotonicUs() >= deadline) return HI_ERR_VPSS_BUF_EMPTY;
    // Polls every 2 ms, so a new frame may be noticed about that much late, and a timeout may
    // overrun by as much.
    plat::SleepUs(2000);
  }
}

// Returns the picture to where TakeInput got it. It locks the group itself for a user frame, and
// the source group for a bound port, so the caller must have let go of its own lock.
void ReleaseInput(const Input& in) {
  if (in.fromUser) {
    std::lock_guard<OsalMutex> l(in.grp->lock);
    in.grp->userPool.Put(in.userIdx);
    return;
  }
  if (in.src.enModId == HI_ID_VIU) plat::ViPutFrame(in.src.s32ChnId, &in.frame);
  if (in.src.enModId == HI_ID_VPSS) HI_MPI_VPSS_ReleaseChnFrame(in.src.s32DevId, in.src.s32ChnId, &in.frame);
}

// Makes one picture for a port: it takes an input picture unlocked, then locks the group for rate
// control, size and output buffer, and unlocks again to scale. Pictures dropped by the rate
// control send it round the loop with the time that is left. The buffer belongs to the consumer
// until HI_MPI_VPSS_ReleaseChnFrame.
HI_S32 GetFrame(HI_S32 grp, HI_S32 chn, VIDEO_FRAME_INFO_S* out, HI_S32 ms) {
  HI_S32 err = 0;
  Grp* gp = Find(grp, &err);
  if (!gp) return err;
  if (!ChnOk(chn)) return HI_ERR_VPSS_INVALID_CHNID;
  if (!out) return HI_ERR_VPSS_NULL_PTR;
  Grp& g = *gp;
  const uint64_t deadline = ms < 0 ? UINT64_MAX : plat::MonotonicUs() + static_cast<uint64_t>(ms) * 1000;
  for (;;) {
    HI_U32 lastRef;
    {
      // Looked at again on every pass, so a stop or a disabled port ends a call that keeps
      // dropping pictures.
      std::lock_guard<OsalMutex> l(g.lock);
      if (!g.started || !g.port[chn].enabled) return HI_ERR_VPSS_NOT_PERM;
      lastRef = g.port[chn].lastSrcRef;
    }
    const uint64_t now = plat::MonotonicUs();
    // For ms = 0 the deadline has passed by the time it is compared here, so without the exception
    // such a call would return before looking at the input even once.
    if (ms >= 0 && now >= deadline && ms != 0) return HI_ERR_VPSS_BUF_EMPTY;
    // Rounds down to whole milliseconds: 1500 us left become 1 ms, and 900 us become 0, which is
    // one look without a wait.
    HI_S32 left = ms < 0 ? -1 : static_cast<HI_S32>((deadline > now ? deadline - now : 0) / 1000);
    Input in;
    // An empty VI channel is reported with this module's own code, so a consumer has one value to
    // test for "no picture yet"; other errors pass unchanged.
    if (HI_S32 r = TakeInput(grp, g, lastRef, left, &in)) return r == HI_ERR_VI_BUF_EMPTY ? HI_ERR_VPSS_BUF_EMPTY : r;
    const VIDEO_FRAME_S& src = in.frame.stVFrame;
    // The settings may have changed while the input was awaited; the ones in force now apply to
    // this picture.
    std::unique_lock<OsalMutex> l(g.lock);
    Port& p = g.port[chn];
    // Stored before the drop test: a dropped picture counts as used, or the next pass would ask
    // for the same one again.
    p.lastSrcRef = src.u32TimeRef;
    // Frame-rate control: keep the pictures where the output count steps.
    const int64_t no = src.u32TimeRef / 2;
    // The time reference steps by two per picture, so half of it is the picture number. From 25 to
    // 10, numbers 0 to 5 give number * 10 / 25 = 0, 0, 0, 1, 1, 2: pictures 0, 3 and 5 are kept,
    // the others repeat the value of the last one kept. A rate of zero or below, or a target not
    // below the source, drops nothing.
    if (g.rate.s32SrcFrmRate > 0 && g.rate.s32DstFrmRate > 0 && g.rate.s32DstFrmRate < g.rate.s32SrcFrmRate &&
        p.lastOutNo >= 0 &&
        no * g.rate.s32DstFrmRate / g.rate.s32SrcFrmRate == p.lastOutNo * g.rate.s32DstFrmRate / g.rate.s32SrcFrmRate) {
      // ReleaseInput may take this same lock, so it is released first here and on the error paths
      // below.
      l.unlock();
      ReleaseInput(in);
      continue;
    }
    // Set for kept pictures only; the test compares with the last output, so gaps in the input
    // numbers do no harm to the count.
    p.lastOutNo = no;
    // The whole picture, unless the crop is on and fits inside it. With an input 1920 wide, a crop
    // at x = 1000 of width 1000 would end at 2000, so it is ignored and not cut down.
    RECT_S crop{0, 0, src.u32Width, src.u32Height};
    if (g.crop.bEnable && g.crop.stCropRect.u32Width && g.crop.stCropRect.u32Height &&
        static_cast<HI_U32>(g.crop.stCropRect.s32X) + g.crop.stCropRect.u32Width <= src.u32Width &&
        static_cast<HI_U32>(g.crop.stCropRect.s32Y) + g.crop.stCropRect.u32Height <= src.u32Height)
      crop = g.crop.stCropRect;
    // The size is chosen in steps, the later one winning: crop, pre-scale, then the port's user
    // mode. A crop of 1280x720 with a pre-scale to 960x540 gives 960x540 on an automatic port and
    // 704x576 on a port set to that. The picture is scaled once, from the crop to the final size.
    HI_U32 w = crop.u32Width, h = crop.u32Height;
    if (g.preScale.bPreScale && g.preScale.stDestSize.u32Width && g.preScale.stDestSize.u32Height)
      w = g.preScale.stDestSize.u32Width, h = g.preScale.stDestSize.u32Height;
    HI_S32 fmt = src.enPixelFormat;
    // Only the user mode changes the pixel format; an automatic port keeps the format of the
    // input.
    if (p.mode.enChnMode == VPSS_CHN_MODE_USER && p.mode.u32Width && p.mode.u32Height) {
      w = p.mode.u32Width, h = p.mode.u32Height;
      fmt = p.mode.enPixelFormat;
    }
    // Clears the lowest bit, so 705 becomes 704: in 4:2:0 pictures one chroma sample covers two
    // pixels in each direction.
    w &= ~1u, h &= ~1u;
    // Asked for with every picture, since the size can change with the input or with any setting
    // above. The name carries group and port, such as vpss3.1.
    if (!p.pool.Reserve("vpss" + std::to_string(grp) + "." + std::to_string(chn), PictureBytes(w, h, fmt), 3)) {
      l.unlock();
      ReleaseInput(in);
      return HI_ERR_VPSS_NOMEM;
    }
    // The input is already marked as used, so after a failure here the next call goes on to a
    // later picture.
    int32_t idx = p.pool.Take();
    if (idx < 0) {
      l.unlock();
      ReleaseInput(in);
      return HI_ERR_VPSS_BUSY;  // the consumer holds every picture of the port
    }
    VIDEO_FRAME_S& dst = out->stVFrame;
    dst = {};
    plat::FrameFromBuf(p.pool, idx, w, h, fmt, &dst);
    // Scaling is the long part and runs unlocked, so setters and other ports need not wait. The
    // output buffer was taken and the input is held until ReleaseInput, so neither depends on the
    // lock here.
    l.unlock();
    plat::ScalePicture(src, crop, dst);
    // Time stamp and reference are those of the input, so a group fed by this port can do its own
    // rate control from the same picture numbers.
    dst.u64pts = src.u64pts;
    dst.u32TimeRef = src.u32TimeRef;
    dst.enField = 2;
    // The buffer index is the consumer's ticket: HI_MPI_VPSS_ReleaseChnFrame finds the buffer by
    // it, so it must come back unchanged.
    out->u32PoolId = static_cast<HI_U32>(idx);
    ReleaseInput(in);
    return HI_SUCCESS;
  }
}

// Leaves the calling function with MpiEnter's code if that is not 0. It comes before the argument
// checks, so the arguments for the log have to guard against null pointers themselves. At least
// one argument must follow the format.
#define VPSS_ENTER(name, fmt, ...) \
  if (HI_S32 r_ = plat::MpiEnter(name, fmt, __VA_ARGS__)) return r_

}  // namespace

HI_S32 HI_MPI_VPSS_CreateGrp(HI_S32 grp, const VPSS_GRP_ATTR_S* a) {
  VPSS_ENTER("HI_MPI_VPSS_CreateGrp", "grp=%d max=%ux%u pix=%d dr=%d db=%d ie=%d nr=%d hist=%d die=%d", grp,
             a ? a->u32MaxW : 0, a ? a->u32MaxH : 0, a ? a->enPixFmt : 0, a ? a->bDrEn : 0, a ? a->bDbEn : 0,
             a ? a->bIeEn : 0, a ? a->bNrEn : 0, a ? a->bHistEn : 0, a ? a->enDieMode : 0);
  HI_S32 err = 0;
  Grp* g = Find(grp, &err, false);
  if (!g) return err;
  if (!a) return HI_ERR_VPSS_NULL_PTR;
  if (!a->u32MaxW || !a->u32MaxH || a->u32MaxW > 4096 || a->u32MaxH > 4096) return HI_ERR_VPSS_ILLEGAL_PARAM;
  std::lock_guard<OsalMutex> l(g->lock);
  // Tested under the lock, so of two threads creating the same group one gets HI_ERR_VPSS_EXIST.
  if (g->created) return HI_ERR_VPSS_EXIST;
  g->created = true;
  g->started = false;
  g->attr = *a;
  // A destroyed group leaves its settings in the slot, so they are put back to the defaults here
  // and not at destroy.
  g->param = kDefaultParam;
  g->preScale = {};
  g->crop = {};
  g->rate = {-1, -1};
  // Ports start disabled and have to be enabled again. Their pools are not touched, because a
  // consumer may still hold pictures from before.
  for (Port& p : g->port) {
    p.enabled = false;
    p.mode = {};
    p.nr = kDefaultNr;
    p.lastSrcRef = 0xFFFFFFFF;
    p.lastOutNo = -1;
  }
  // Otherwise the new group's ports could get the last frame sent to the old one.
  DropUser(*g);
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VPSS_DestroyGrp(HI_S32 grp) {
  VPSS_ENTER("HI_MPI_VPSS_DestroyGrp", "grp=%d", grp);
  HI_S32 err = 0;
  Grp* g = Find(grp, &err);
  if (!g) return err;
  std::lock_guard<OsalMutex> l(g->lock);
  // Clears flags only; the slot stays in memory. A thread inside GetFrame therefore keeps a valid
  // pointer and gets HI_ERR_VPSS_NOT_PERM when it next checks the flag.
  g->created = g->started = false;
  return HI_SUCCESS;
}

// Body of start and stop; the name is passed in so that each is logged under its own. Starting a
// started group succeeds and changes nothing.
static HI_S32 SetStarted(const char* name, HI_S32 grp, bool on) {
  VPSS_ENTER(name, "grp=%d", grp);
  HI_S32 err = 0;
  Grp* g = Find(grp, &err);
  if (!g) return err;
  std::lock_guard<OsalMutex> l(g->lock);
  g->started = on;
  return HI_SUCCESS;
}
HI_S32 HI_MPI_VPSS_StartGrp(HI_S32 grp) {
  HI_S32 r = SetStarted("HI_MPI_VPSS_StartGrp", grp, true);
  // Called after SetStarted has returned, so the group's lock is free by then.
  if (r == HI_SUCCESS) plat::VpssDumpOnStart(grp);
  return r;
}
// Settings, enabled ports and the last frame sent survive a stop, so a start is enough to go on.
HI_S32 HI_MPI_VPSS_StopGrp(HI_S32 grp) { return SetStarted("HI_MPI_VPSS_StopGrp", grp, false); }

HI_S32 HI_MPI_VPSS_ResetGrp(HI_S32 grp) {
  VPSS_ENTER("HI_MPI_VPSS_ResetGrp", "grp=%d", grp);
  HI_S32 err = 0;
  Grp* g = Find(grp, &err);
  if (!g) return err;
  std::lock_guard<OsalMutex> l(g->lock);
  DropUser(*g);
  // The next picture is kept whatever the rate. lastSrcRef stays, so a picture a port has already
  // used is not delivered to it again.
  for (Port& p : g->port) p.lastOutNo = -1;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VPSS_GetGrpAttr(HI_S32 grp, VPSS_GRP_ATTR_S* a) {
  VPSS_ENTER("HI_MPI_VPSS_GetGrpAttr", "grp=%d", grp);
  return GrpGet(grp, a, &Grp::attr);
}

// The maximum size matters to SendUserFrame, which sizes its input buffers by it from the next
// send on.
HI_S32 HI_MPI_VPSS_SetGrpAttr(HI_S32 grp, const VPSS_GRP_ATTR_S* a) {
  VPSS_ENTER("HI_MPI_VPSS_SetGrpAttr", "grp=%d ie=%d nr=%d", grp, a ? a->bIeEn : 0, a ? a->bNrEn : 0);
  return GrpPut(grp, a, &Grp::attr);
}

HI_S32 HI_MPI_VPSS_GetGrpParam(HI_S32 grp, VPSS_GRP_PARAM_S* p) {
  VPSS_ENTER("HI_MPI_VPSS_GetGrpParam", "grp=%d", grp);
  return GrpGet(grp, p, &Grp::param);
}

HI_S32 HI_MPI_VPSS_SetGrpParam(HI_S32 grp, const VPSS_GRP_PARAM_S* p) {
  // Logs all thirteen values. For a null pointer it logs zeros, and GrpPut then returns the error.
  VPSS_ENTER("HI_MPI_VPSS_SetGrpParam", "grp=%d w=%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u", grp,
             p ? p->au32Param[0] : 0, p ? p->au32Param[1] : 0, p ? p->au32Param[2] : 0, p ? p->au32Param[3] : 0,
             p ? p->au32Param[4] : 0, p ? p->au32Param[5] : 0, p ? p->au32Param[6] : 0, p ? p->au32Param[7] : 0,
             p ? p->au32Param[8] : 0, p ? p->au32Param[9] : 0, p ? p->au32Param[10] : 0, p ? p->au32Param[11] : 0,
             p ? p->au32Param[12] : 0);
  return GrpPut(grp, p, &Grp::param);
}

HI_S32 HI_MPI_VPSS_SetChnAttr(HI_S32 grp, HI_S32 chn, const VPSS_CHN_ATTR_S* a) {
  VPSS_ENTER("HI_MPI_VPSS_SetChnAttr", "grp=%d chn=%d sp=%d frame=%d", grp, chn, a ? a->bSpEn : 0, a ? a->bFrameEn : 0);
  return PortPut(grp, chn, a, &Port::attr);
}

// Leaves the port's place in the input alone: after a disable and enable, a sent frame it has
// already used does not come out a second time.
static HI_S32 SetChnEnabled(const char* name, HI_S32 grp, HI_S32 chn, bool on) {
  VPSS_ENTER(name, "grp=%d chn=%d", grp, chn);
  HI_S32 err = 0;
  Grp* g = Find(grp, &err);
  if (!g) return err;
  if (!ChnOk(chn)) return HI_ERR_VPSS_INVALID_CHNID;
  std::lock_guard<OsalMutex> l(g->lock);
  g->port[chn].enabled = on;
  return HI_SUCCESS;
}
HI_S32 HI_MPI_VPSS_EnableChn(HI_S32 grp, HI_S32 chn) { return SetChnEnabled("HI_MPI_VPSS_EnableChn", grp, chn, true); }
HI_S32 HI_MPI_VPSS_DisableChn(HI_S32 grp, HI_S32 chn) { return SetChnEnabled("HI_MPI_VPSS_DisableChn", grp, chn, false); }

HI_S32 HI_MPI_VPSS_SetChnMode(HI_S32 grp, HI_S32 chn, const VPSS_CHN_MODE_S* m) {
  VPSS_ENTER("HI_MPI_VPSS_SetChnMode", "grp=%d chn=%d mode=%d %ux%u double=%d pix=%d", grp, chn, m ? m->enChnMode : 0,
             m ? m->u32Width : 0, m ? m->u32Height : 0, m ? m->bDouble : 0, m ? m->enPixelFormat : 0);
  HI_S32 err = 0;
  Grp* g = Find(grp, &err);
  if (!g) return err;
  // The mode of port 4 therefore stays as create left it, automatic, and its size follows the crop
  // and the pre-scale.
  if (!ChnOk(chn) || chn == 4) return HI_ERR_VPSS_INVALID_CHNID;  // port 4 takes no mode
  if (!m) return HI_ERR_VPSS_NULL_PTR;
  // Size limits apply to the user mode only; an automatic mode may carry zeros, because GetFrame
  // does not read its size.
  if (m->enChnMode == VPSS_CHN_MODE_USER && (!m->u32Width || !m->u32Height || m->u32Width > 4096 ||
                                              m->u32Height > 4096))
    return HI_ERR_VPSS_ILLEGAL_PARAM;
  std::lock_guard<OsalMutex> l(g->lock);
  g->port[chn].mode = *m;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VPSS_GetChnMode(HI_S32 grp, HI_S32 chn, VPSS_CHN_MODE_S* m) {
  VPSS_ENTER("HI_MPI_VPSS_GetChnMode", "grp=%d chn=%d", grp, chn);
  return PortGet(grp, chn, m, &Port::mode);
}

// A destination with a zero side is accepted here, and GetFrame then leaves the pre-scale out.
HI_S32 HI_MPI_VPSS_SetPreScale(HI_S32 grp, const VPSS_PRESCALE_INFO_S* p) {
  VPSS_ENTER("HI_MPI_VPSS_SetPreScale", "grp=%d on=%d sel=%d %ux%u", grp, p ? p->bPreScale : 0, p ? p->enCapSel : 0,
             p ? p->stDestSize.u32Width : 0, p ? p->stDestSize.u32Height : 0);
  return GrpPut(grp, p, &Grp::preScale);
}

HI_S32 HI_MPI_VPSS_GetCropCfg(HI_S32 grp, VPSS_CROP_INFO_S* c) {
  VPSS_ENTER("HI_MPI_VPSS_GetCropCfg", "grp=%d", grp);
  return GrpGet(grp, c, &Grp::crop);
}

HI_S32 HI_MPI_VPSS_SetCropCfg(HI_S32 grp, const VPSS_CROP_INFO_S* c) {
  VPSS_ENTER("HI_MPI_VPSS_SetCropCfg", "grp=%d on=%d coord=%d rect=%d,%d,%ux%u", grp, c ? c->bEnable : 0,
             c ? c->enCropCoordinate : 0, c ? c->stCropRect.s32X : 0, c ? c->stCropRect.s32Y : 0,
             c ? c->stCropRect.u32Width : 0, c ? c->stCropRect.u32Height : 0);
  HI_S32 err = 0;
  Grp* g = Find(grp, &err);
  if (!g) return err;
  if (!c) return HI_ERR_VPSS_NULL_PTR;
  // GetFrame converts the origin to unsigned, where a negative one would turn into a huge number.
  // Whether the rectangle fits is left to GetFrame, since the input size is known only there.
  if (c->stCropRect.s32X < 0 || c->stCropRect.s32Y < 0) return HI_ERR_VPSS_ILLEGAL_PARAM;
  std::lock_guard<OsalMutex> l(g->lock);
  g->crop = *c;
  return HI_SUCCESS;
}

// Any pair is stored. GetFrame acts on it only when both are positive and the target is the lower
// one, so -1/-1 passes every picture.
HI_S32 HI_MPI_VPSS_SetGrpFrameRate(HI_S32 grp, const VPSS_FRAME_RATE_S* r) {
  VPSS_ENTER("HI_MPI_VPSS_SetGrpFrameRate", "grp=%d %d/%d", grp, r ? r->s32SrcFrmRate : 0, r ? r->s32DstFrmRate : 0);
  return GrpPut(grp, r, &Grp::rate);
}

HI_S32 HI_MPI_VPSS_SetGrpField(HI_S32 grp, HI_S32 enCapSel) {
  VPSS_ENTER("HI_MPI_VPSS_SetGrpField", "grp=%d sel=%d", grp, enCapSel);
  HI_S32 err = 0;
  Grp* g = Find(grp, &err);
  if (!g) return err;
  std::lock_guard<OsalMutex> l(g->lock);
  g->field = enCapSel;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VPSS_GetChnNrParam(HI_S32 grp, HI_S32 chn, VPSS_CHN_NR_PARAM_S* p) {
  VPSS_ENTER("HI_MPI_VPSS_GetChnNrParam", "grp=%d chn=%d", grp, chn);
  return PortGet(grp, chn, p, &Port::nr);
}

HI_S32 HI_MPI_VPSS_SetChnNrParam(HI_S32 grp, HI_S32 chn, const VPSS_CHN_NR_PARAM_S* p) {
  VPSS_ENTER("HI_MPI_VPSS_SetChnNrParam", "grp=%d chn=%d w=%u,%u,%u,%u", grp, chn, p ? p->au32Param[0] : 0,
             p ? p->au32Param[1] : 0, p ? p->au32Param[2] : 0, p ? p->au32Param[3] : 0);
  return PortPut(grp, chn, p, &Port::nr);
}

// A user picture into the group's input (the body of both send calls).
static HI_S32 SendUserFrame(HI_S32 grp, const VIDEO_FRAME_INFO_S* f) {
  HI_S32 err = 0;
  Grp* g = Find(grp, &err);
  if (!g) return err;
  // Both the luma and the chroma plane must be there, as the copy below reads the two.
  if (!f || !f->stVFrame.pVirAddr[0] || !f->stVFrame.pVirAddr[1]) return HI_ERR_VPSS_NULL_PTR;
  const VIDEO_FRAME_S& s = f->stVFrame;
  if (!s.u32Width || !s.u32Height || s.u32Width > 4096 || s.u32Height > 4096 || s.u32Stride[0] < s.u32Width)
    return HI_ERR_VPSS_ILLEGAL_PARAM;
  std::lock_guard<OsalMutex> l(g->lock);
  // Frames are refused until the group is started, so a sender has to start it first.
  if (!g->started) return HI_ERR_VPSS_NOT_PERM;
  // The group keeps a copy, so the sender may reuse its buffer at once; buffers of
  // the group's largest picture, so that a size change finds them big enough.
  const HI_U32 bytes = std::max(PictureBytes(s.u32Width, s.u32Height, s.enPixelFormat),
                                PictureBytes(g->attr.u32MaxW, g->attr.u32MaxH, PIXEL_FORMAT_YUV_SEMIPLANAR_420));
  if (!g->userPool.Reserve("vpssin" + std::to_string(grp), bytes, 3)) return HI_ERR_VPSS_BUSY;
  // A send does not wait for a buffer. The group holds one of the three for the last frame, which
  // leaves two for the new copy and for older frames still being read.
  const int32_t idx = g->userPool.Take();
  if (idx < 0) return HI_ERR_VPSS_BUSY;  // every buffer is still read by a port
  VIDEO_FRAME_S copy{};
  plat::FrameFromBuf(g->userPool, idx, s.u32Width, s.u32Height, s.enPixelFormat, &copy);
  // Source and target have the same size, so this is a plain copy that also goes from the sender's
  // stride to that of the pool buffer.
  plat::ScalePicture(s, {0, 0, s.u32Width, s.u32Height}, copy);
  copy.u64pts = s.u64pts;
  // TakeInput knows a new frame by its changed reference, so a repeated one is moved on by one
  // picture, which is two steps. A sender that leaves it at 0 gets 2, 0, 2, 0 and so on, and each
  // frame differs from the one before.
  copy.u32TimeRef = s.u32TimeRef != g->user.u32TimeRef ? s.u32TimeRef : s.u32TimeRef + 2;
  // The old frame is given up only now that the copy is complete, so a send that fails earlier
  // leaves it in place. Ports reading it keep their own reference.
  g->userPool.Put(g->userIdx);
  g->userIdx = idx;
  g->user = copy;
  g->hasUser = true;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VPSS_SendFrame(HI_S32 grp, const VIDEO_FRAME_INFO_S* f, HI_S32 s32MilliSec) {
  VPSS_ENTER("HI_MPI_VPSS_SendFrame", "grp=%d ms=%d", grp, s32MilliSec);
  return SendUserFrame(grp, f);
}

HI_S32 HI_MPI_VPSS_UserSendFrame(HI_S32 grp, const VIDEO_FRAME_INFO_S* f) {
  VPSS_ENTER("HI_MPI_VPSS_UserSendFrame", "grp=%d", grp);
  return SendUserFrame(grp, f);
}

HI_S32 HI_MPI_VPSS_GetChnFrame(HI_S32 grp, HI_S32 chn, VIDEO_FRAME_INFO_S* f, HI_S32 ms) {
  VPSS_ENTER("HI_MPI_VPSS_GetChnFrame", "grp=%d chn=%d ms=%d", grp, chn, ms);
  return GetFrame(grp, chn, f, ms);
}

// Does not go through MpiEnter, so releases are not logged by it; ReleaseInput uses it as well for
// pictures passed between groups. It works on a stopped group, so a consumer can hand back its
// pictures after the stop.
HI_S32 HI_MPI_VPSS_ReleaseChnFrame(HI_S32 grp, HI_S32 chn, const VIDEO_FRAME_INFO_S* f) {
  HI_S32 err = 0;
  Grp* g = Find(grp, &err);
  if (!g) return err;
  if (!ChnOk(chn)) return HI_ERR_VPSS_INVALID_CHNID;
  if (!f) return HI_ERR_VPSS_NULL_PTR;
  std::lock_guard<OsalMutex> l(g->lock);
  g->port[chn].pool.Put(static_cast<int32_t>(f->u32PoolId));
  return HI_SUCCESS;
}

namespace plat {

// Takes one group's lock at a time, in keeping with the lock order. Settings stay in the slots
// until the next create resets them.
void VpssReset() {
  Grp* all = Groups();
  for (HI_S32 i = 0; i < VPSS_MAX_GRP_NUM; ++i) {
    std::lock_guard<OsalMutex> l(all[i].lock);
    all[i].created = all[i].started = false;
    DropUser(all[i]);
    for (Port& p : all[i].port) p.enabled = false;
  }
}

// False means a bad number or null pointer, with nothing written, or a group that does not exist;
// in the last case the view is filled all the same with what the slot holds.
bool VpssGetInfo(HI_S32 grp, VpssGrpInfo* out) {
  if (!GrpOk(grp) || !out) return false;
  Grp& g = Groups()[grp];
  std::lock_guard<OsalMutex> l(g.lock);
  out->created = g.created;
  out->started = g.started;
  out->attr = g.attr;
  out->param = g.param;
  for (HI_S32 c = 0; c < VPSS_MAX_CHN_NUM; ++c) {
    out->chnEnabled[c] = g.port[c].enabled;
    out->chnMode[c] = g.port[c].mode;
    out->nr[c] = g.port[c].nr;
  }
  out->preScale = g.preScale;
  out->crop = g.crop;
  out->frameRate = g.rate;
  return g.created;
}

}  // namespace plat
