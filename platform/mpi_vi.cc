// VI: devices, channels and the pictures they capture. Pictures are made when a
// consumer asks for one (pull model), but as a capture would make them: frame k of a
// channel is captured k frame periods after its numbering started, with that time
// as its PTS. A bound consumer is handed every frame in turn; it may fall behind the
// capture by at most its queue depth, beyond which the oldest frames are dropped.
// The pictures are synthetic and depend on the frame number only, so a frame made
// late is the frame the capture made on time.
#include "platform/mpi_vi.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "core/osal/osal.h"
#include "platform/board_profile.h"
#include "platform/board_route.h"
#include "platform/clock.h"
#include "platform/frame_pool.h"
#include "platform/mpi_sys_calls.h"
#include "platform/pic_draw.h"
#include "platform/run_env.h"

namespace {

// A frame made for the consumers and kept while it may be asked for again.
struct ViHeld {
  int32_t idx = -1;  // buffer, -1 for an empty slot
  int64_t no = -1;
  VIDEO_FRAME_S frame{};
};

// Lock order: the module lock, then a channel's lock.
struct ViChnState {
  OsalMutex lock;
  bool attrSet = false, minorSet = false, enabled = false, userPic = false;
  HI_S32 boundDev = -1, way = 0;
  VI_CHN_ATTR_S attr{}, minor{};
  HI_U32 depth = 0;
  // Frame numbering: frame startNo is captured at startUs, one every periodUs after;
  // frames below firstNo were never captured (before the start, a stall or a change
  // of rate). Numbers go on across a disable, so consumers' last frames stay older.
  uint64_t startUs = 0, periodUs = 0;
  int64_t startNo = 0, firstNo = 0, nextStartNo = 0;
  bool stallSeen = false;
  int32_t routedCam = -2;  // the camera last seen (-1 none, -2 not yet looked at)
  plat::FramePool pool;
  ViHeld held[plat::FramePool::kMaxBufs];
  std::unique_ptr<std::ifstream> yuv;
};

struct ViState {
  OsalMutex lock;
  VI_DEV_ATTR_S devAttr[VIU_MAX_DEV_NUM]{};
  bool devAttrSet[VIU_MAX_DEV_NUM]{};
  bool devEnabled[VIU_MAX_DEV_NUM]{};
  HI_S32 drvParam = 0;
  bool userPicSet = false;
  VI_USERPIC_ATTR_S userPic{};
  ViChnState chn[VIU_MAX_CHN_NUM];
};

ViState& State() {
  static ViState* s = new ViState;
  return *s;
}

bool DevOk(HI_S32 d) { return d >= 0 && d < VIU_MAX_DEV_NUM; }
bool ChnOk(HI_S32 c) { return c >= 0 && c < VIU_MAX_CHN_NUM; }

// The devices as the route of a channel needs them, read under the module lock.
struct DevSnap {
  bool enabled[VIU_MAX_DEV_NUM]{};
  HI_S32 workMode[VIU_MAX_DEV_NUM]{};
};

DevSnap SnapDevs(ViState& s) {
  DevSnap d;
  std::lock_guard<OsalMutex> g(s.lock);
  for (int i = 0; i < VIU_MAX_DEV_NUM; ++i) {
    d.enabled[i] = s.devEnabled[i] && s.devAttrSet[i];
    d.workMode[i] = s.devAttr[i].enWorkMode;
  }
  return d;
}

// The camera whose picture reaches the channel (under the channel's lock): on a board
// with wired VI devices the one the decoder chips route to the channel's device and
// way (its binding, else the wiring's), captured as the device's work mode cuts it;
// else the camera the profile puts on the channel, while the chip leaves its decoder
// output (one input a port on these boards) switched on.
const plat::BoardCam* RoutedCam(HI_S32 viChn, ViChnState& c, const DevSnap& devs, plat::BoardCam* rec) {
  bool found = false;
  if (!plat::BoardHasViWiring()) {
    found = plat::BoardCamAtVi(viChn, rec) &&
            plat::BoardRouteOutputOn(rec->chip, rec->chn, rec->family == plat::kCamSd ? plat::kRouteSd : plat::kRouteHd);
  } else {
    int32_t dev = c.boundDev, way = c.way;
    if (dev >= 0 || plat::BoardViWayOf(viChn, &dev, &way)) {
      static constexpr int32_t kWays[3] = {1, 2, 4};
      const HI_S32 wm = DevOk(dev) ? devs.workMode[dev] : -1;
      found = DevOk(dev) && devs.enabled[dev] && wm >= 0 && wm < 3 && plat::BoardCamOnWay(dev, way, kWays[wm], rec);
    }
  }
  const int32_t id = found ? static_cast<int32_t>(rec->chan) : -1;
  if (id != c.routedCam) {
    c.routedCam = id;
    c.yuv.reset();  // another camera's file
    char line[48];
    if (found) snprintf(line, sizeof(line), "chn %d cam %d", viChn, id);
    else snprintf(line, sizeof(line), "chn %d no camera", viChn);
    plat::AppendChipLog("route", line);
  }
  return found ? rec : nullptr;
}

// Frames per second the channel delivers: the camera's standard, reduced by the
// channel's frame-rate control.
uint32_t ChnFps(const plat::BoardCam* cam, const VI_CHN_ATTR_S& a) {
  static constexpr uint8_t kStdFps[21] = {25, 30, 25, 30, 25, 24, 25, 30, 50, 60, 25,
                                          30, 24, 25, 30, 50, 60, 25, 30, 50, 60};
  uint32_t fps = cam && cam->vs < 21 ? kStdFps[cam->vs] : 25;
  if (a.s32SrcFrameRate > 0 && a.s32FrameRate > 0 && a.s32FrameRate < a.s32SrcFrameRate)
    fps = fps * static_cast<uint32_t>(a.s32FrameRate) / static_cast<uint32_t>(a.s32SrcFrameRate);
  return fps ? fps : 1;
}

// Draws frame `no` of the channel's camera `cam` (null: none) into buffer `idx` and
// describes it in `out`; `pic` is the no-signal picture (null while none is set).
void MakeFrame(const plat::BoardCam* cam, ViChnState& c, int32_t idx, int64_t no, const VI_USERPIC_ATTR_S* pic,
               VIDEO_FRAME_S* out) {
  const VI_CHN_ATTR_S& a = c.attr;
  VIDEO_FRAME_S f{};
  plat::FrameFromBuf(c.pool, idx, a.stDestSize.u32Width, a.stDestSize.u32Height, a.enPixFormat, &f);
  const bool fresh = c.pool.Fresh(idx);
  // Only the pattern keeps what it drew; anything else makes the next pattern full.
  c.pool.SetFresh(idx, true);
  if (c.userPic) {
    if (pic && pic->stUsrPicFrm.stVFrame.pVirAddr[0]) {
      const VIDEO_FRAME_S& u = pic->stUsrPicFrm.stVFrame;
      plat::ScalePicture(u, {0, 0, u.u32Width, u.u32Height}, f);
    } else {
      plat::FillPicture(f, 128, 128);
    }
  } else if (!cam || !cam->present) {
    plat::FillPicture(f, 16, 128);
  } else if (!cam->yuvPath.empty()) {
    if (!c.yuv) c.yuv = std::make_unique<std::ifstream>(cam->yuvPath, std::ios::binary);
    uint32_t bytes = PictureBytes(f.u32Width, f.u32Height, cam->yuvNv16 ? PIXEL_FORMAT_YUV_SEMIPLANAR_422
                                                                        : PIXEL_FORMAT_YUV_SEMIPLANAR_420);
    if (bytes > c.pool.BufBytes()) bytes = c.pool.BufBytes();
    // Frame `no` of the file, which repeats from its start.
    c.yuv->clear();
    c.yuv->seekg(0, std::ios::end);
    const int64_t frames = bytes ? static_cast<int64_t>(c.yuv->tellg()) / bytes : 0;
    c.yuv->seekg(frames > 0 ? (no % frames) * bytes : 0);
    c.yuv->read(reinterpret_cast<char*>(f.pVirAddr[0]), bytes);
  } else {
    plat::DrawPattern(f, cam->chan, static_cast<uint32_t>(no), fresh);
    c.pool.SetFresh(idx, false);
  }
  *out = f;
}

// Gives up the channel's own hold on the frames it kept (buffers still held by a
// consumer stay valid until it puts them).
void DropHeld(ViChnState& c) {
  for (ViHeld& h : c.held) {
    if (h.idx >= 0) c.pool.Put(h.idx);
    h = ViHeld{};
  }
}

// Starts a new numbering at `now`: frames from `no` on, one every `periodUs`.
void Renumber(ViChnState& c, uint64_t now, int64_t no, uint64_t periodUs) {
  c.startUs = now;
  c.startNo = c.firstNo = no;
  c.periodUs = periodUs;
}

// The newest frame captured by `now`.
int64_t NewestNo(const ViChnState& c, uint64_t now) {
  return c.startNo + static_cast<int64_t>((now > c.startUs ? now - c.startUs : 0) / c.periodUs);
}

// A buffer for a new frame: a free one, else the oldest kept frame nobody holds.
int32_t FreeBuffer(ViChnState& c) {
  int32_t idx = c.pool.Take();
  if (idx >= 0) return idx;
  ViHeld* oldest = nullptr;
  for (ViHeld& h : c.held)
    if (h.idx >= 0 && c.pool.Refs(h.idx) == 1 && (!oldest || h.no < oldest->no)) oldest = &h;
  if (!oldest) return -1;
  c.pool.Put(oldest->idx);
  *oldest = ViHeld{};
  return c.pool.Take();
}

// Frame `no` of the channel, made when it is not kept; null when every buffer is held.
const ViHeld* FrameNo(const plat::BoardCam* cam, ViChnState& c, int64_t no, const VI_USERPIC_ATTR_S* pic) {
  for (const ViHeld& h : c.held)
    if (h.idx >= 0 && h.no == no) return &h;
  const int32_t idx = FreeBuffer(c);
  if (idx < 0) return nullptr;
  ViHeld* slot = nullptr;
  for (ViHeld& h : c.held)
    if (h.idx < 0) slot = &h;
  if (!slot) {  // every slot keeps a frame: give up the oldest
    slot = &c.held[0];
    for (ViHeld& h : c.held)
      if (h.no < slot->no) slot = &h;
    c.pool.Put(slot->idx);
  }
  slot->idx = idx;
  slot->no = no;
  MakeFrame(cam, c, idx, no, pic, &slot->frame);
  slot->frame.u64pts = c.startUs + static_cast<uint64_t>(no - c.startNo) * c.periodUs;
  slot->frame.u32TimeRef = static_cast<HI_U32>(no * 2);
  return slot;
}

// Each accepted change of a device or channel, appended to $DSPMEDIA_RUN/chip<N>.vi.log.
void ViLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void ViLog(const char* fmt, ...) {
  char line[160];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line, sizeof(line), fmt, ap);
  va_end(ap);
  plat::AppendChipLog("vi", line);
}

}  // namespace

HI_S32 HI_MPI_VI_SetDevAttr(HI_S32 ViDev, const VI_DEV_ATTR_S* a) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_SetDevAttr", "dev=%d intf=%d work=%d mask=%#x,%#x clk=%d rev=%d", ViDev,
                                a ? a->enIntfMode : -1, a ? a->enWorkMode : -1, a ? a->au32CompMask[0] : 0,
                                a ? a->au32CompMask[1] : 0, a ? a->enClkEdge : -1, a ? a->bDataRev : -1))
    return r;
  if (!DevOk(ViDev)) return HI_ERR_VI_INVALID_DEVID;
  if (!a) return HI_ERR_VI_NULL_PTR;
  ViState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  if (s.devEnabled[ViDev]) return HI_ERR_VI_NOT_PERM;
  s.devAttr[ViDev] = *a;
  s.devAttrSet[ViDev] = true;
  ViLog("dev %d attr intf=%d work=%d", ViDev, a->enIntfMode, a->enWorkMode);
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VI_GetDevAttr(HI_S32 ViDev, VI_DEV_ATTR_S* a) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_GetDevAttr", "dev=%d", ViDev)) return r;
  if (!DevOk(ViDev)) return HI_ERR_VI_INVALID_DEVID;
  if (!a) return HI_ERR_VI_NULL_PTR;
  ViState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  if (!s.devAttrSet[ViDev]) return HI_ERR_VI_FAILED_NOTCONFIG;
  *a = s.devAttr[ViDev];
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VI_EnableDev(HI_S32 ViDev) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_EnableDev", "dev=%d", ViDev)) return r;
  if (!DevOk(ViDev)) return HI_ERR_VI_INVALID_DEVID;
  ViState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  if (!s.devAttrSet[ViDev]) return HI_ERR_VI_FAILED_NOTCONFIG;
  s.devEnabled[ViDev] = true;
  ViLog("dev %d enable", ViDev);
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VI_DisableDev(HI_S32 ViDev) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_DisableDev", "dev=%d", ViDev)) return r;
  if (!DevOk(ViDev)) return HI_ERR_VI_INVALID_DEVID;
  ViState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  s.devEnabled[ViDev] = false;
  ViLog("dev %d disable", ViDev);
  return HI_SUCCESS;
}

static HI_S32 SetAttr(const char* name, HI_S32 ViChn, const VI_CHN_ATTR_S* a, bool minor) {
  if (HI_S32 r = plat::MpiEnter(name, "chn=%d cap=%d,%d,%ux%u dest=%ux%u sel=%d pix=%d fps=%d/%d", ViChn,
                                a ? a->stCapRect.s32X : 0, a ? a->stCapRect.s32Y : 0, a ? a->stCapRect.u32Width : 0,
                                a ? a->stCapRect.u32Height : 0, a ? a->stDestSize.u32Width : 0,
                                a ? a->stDestSize.u32Height : 0, a ? a->enCapSel : 0, a ? a->enPixFormat : 0,
                                a ? a->s32SrcFrameRate : 0, a ? a->s32FrameRate : 0))
    return r;
  if (!ChnOk(ViChn)) return HI_ERR_VI_INVALID_CHNID;
  if (!a) return HI_ERR_VI_NULL_PTR;
  if (!a->stDestSize.u32Width || !a->stDestSize.u32Height || a->stDestSize.u32Width > 4096 ||
      a->stDestSize.u32Height > 4096 ||
      (a->enPixFormat != PIXEL_FORMAT_YUV_SEMIPLANAR_420 && a->enPixFormat != PIXEL_FORMAT_YUV_SEMIPLANAR_422))
    return HI_ERR_VI_ILLEGAL_PARAM;
  ViChnState& c = State().chn[ViChn];
  std::lock_guard<OsalMutex> g(c.lock);
  if (minor) {
    c.minor = *a;
    c.minorSet = true;
  } else {
    c.attr = *a;
    c.attrSet = true;
    DropHeld(c);  // kept frames have the old size
  }
  ViLog("chn %d %s cap=%d,%d,%ux%u dest=%ux%u pix=%d fps=%d/%d", ViChn, minor ? "minor" : "attr", a->stCapRect.s32X,
        a->stCapRect.s32Y, a->stCapRect.u32Width, a->stCapRect.u32Height, a->stDestSize.u32Width,
        a->stDestSize.u32Height, a->enPixFormat, a->s32SrcFrameRate, a->s32FrameRate);
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VI_SetChnAttr(HI_S32 ViChn, const VI_CHN_ATTR_S* a) { return SetAttr("HI_MPI_VI_SetChnAttr", ViChn, a, false); }
HI_S32 HI_MPI_VI_SetChnMinorAttr(HI_S32 ViChn, const VI_CHN_ATTR_S* a) {
  return SetAttr("HI_MPI_VI_SetChnMinorAttr", ViChn, a, true);
}

HI_S32 HI_MPI_VI_GetChnAttr(HI_S32 ViChn, VI_CHN_ATTR_S* a) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_GetChnAttr", "chn=%d", ViChn)) return r;
  if (!ChnOk(ViChn)) return HI_ERR_VI_INVALID_CHNID;
  if (!a) return HI_ERR_VI_NULL_PTR;
  ViChnState& c = State().chn[ViChn];
  std::lock_guard<OsalMutex> g(c.lock);
  if (!c.attrSet) return HI_ERR_VI_FAILED_NOTCONFIG;
  *a = c.attr;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VI_ClearChnMinorAttr(HI_S32 ViChn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_ClearChnMinorAttr", "chn=%d", ViChn)) return r;
  if (!ChnOk(ViChn)) return HI_ERR_VI_INVALID_CHNID;
  ViChnState& c = State().chn[ViChn];
  std::lock_guard<OsalMutex> g(c.lock);
  c.minorSet = false;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VI_ChnBind(HI_S32 ViChn, HI_S32 ViDev, HI_S32 ViWay) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_ChnBind", "chn=%d dev=%d way=%d", ViChn, ViDev, ViWay)) return r;
  if (!ChnOk(ViChn)) return HI_ERR_VI_INVALID_CHNID;
  if (!DevOk(ViDev)) return HI_ERR_VI_INVALID_DEVID;
  ViChnState& c = State().chn[ViChn];
  std::lock_guard<OsalMutex> g(c.lock);
  c.boundDev = ViDev;
  c.way = ViWay;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VI_GetChnBind(HI_S32 ViChn, VI_CHN_BIND_ATTR_S* pstBind) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_GetChnBind", "chn=%d", ViChn)) return r;
  if (!ChnOk(ViChn)) return HI_ERR_VI_INVALID_CHNID;
  if (!pstBind) return HI_ERR_VI_NULL_PTR;
  ViChnState& c = State().chn[ViChn];
  std::lock_guard<OsalMutex> g(c.lock);
  if (c.boundDev < 0) return HI_ERR_VI_FAILED_NOTCONFIG;
  *pstBind = {c.boundDev, c.way};
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VI_ChnUnBind(HI_S32 ViChn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_ChnUnBind", "chn=%d", ViChn)) return r;
  if (!ChnOk(ViChn)) return HI_ERR_VI_INVALID_CHNID;
  ViChnState& c = State().chn[ViChn];
  std::lock_guard<OsalMutex> g(c.lock);
  c.boundDev = -1;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VI_EnableChn(HI_S32 ViChn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_EnableChn", "chn=%d", ViChn)) return r;
  if (!ChnOk(ViChn)) return HI_ERR_VI_INVALID_CHNID;
  const DevSnap devs = SnapDevs(State());
  ViChnState& c = State().chn[ViChn];
  std::lock_guard<OsalMutex> g(c.lock);
  if (!c.attrSet) return HI_ERR_VI_FAILED_NOTCONFIG;
  if (!c.enabled) {
    c.enabled = true;
    DropHeld(c);
    plat::BoardCam camRec;
    Renumber(c, plat::MonotonicUs(), c.nextStartNo, 1000000 / ChnFps(RoutedCam(ViChn, c, devs, &camRec), c.attr));
    ViLog("chn %d enable", ViChn);
  }
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VI_DisableChn(HI_S32 ViChn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_DisableChn", "chn=%d", ViChn)) return r;
  if (!ChnOk(ViChn)) return HI_ERR_VI_INVALID_CHNID;
  ViChnState& c = State().chn[ViChn];
  std::lock_guard<OsalMutex> g(c.lock);
  if (c.enabled) {
    c.nextStartNo = NewestNo(c, plat::MonotonicUs()) + 1;
    ViLog("chn %d disable", ViChn);
  }
  c.enabled = false;
  DropHeld(c);
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VI_SetFrameDepth(HI_S32 ViChn, HI_U32 u32Depth) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_SetFrameDepth", "chn=%d depth=%u", ViChn, u32Depth)) return r;
  if (!ChnOk(ViChn)) return HI_ERR_VI_INVALID_CHNID;
  if (u32Depth > 8) return HI_ERR_VI_ILLEGAL_PARAM;
  ViChnState& c = State().chn[ViChn];
  std::lock_guard<OsalMutex> g(c.lock);
  c.depth = u32Depth;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VI_GetFrameDepth(HI_S32 ViChn, HI_U32* pu32Depth) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_GetFrameDepth", "chn=%d", ViChn)) return r;
  if (!ChnOk(ViChn)) return HI_ERR_VI_INVALID_CHNID;
  if (!pu32Depth) return HI_ERR_VI_NULL_PTR;
  ViChnState& c = State().chn[ViChn];
  std::lock_guard<OsalMutex> g(c.lock);
  *pu32Depth = c.depth;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VI_GetFrameTimeOut(HI_S32 ViChn, VIDEO_FRAME_INFO_S* f, HI_U32 u32MilliSec) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_GetFrameTimeOut", "chn=%d ms=%u", ViChn, u32MilliSec)) return r;
  if (!ChnOk(ViChn)) return HI_ERR_VI_INVALID_CHNID;
  if (!f) return HI_ERR_VI_NULL_PTR;
  {
    ViChnState& c = State().chn[ViChn];
    std::lock_guard<OsalMutex> g(c.lock);
    if (c.depth == 0) return HI_ERR_VI_NOT_PERM;  // frames are kept for the caller only with a depth
  }
  return plat::ViTakeFrame(ViChn, 0xFFFFFFFF, 1, static_cast<HI_S32>(u32MilliSec), f);
}

HI_S32 HI_MPI_VI_ReleaseFrame(HI_S32 ViChn, const VIDEO_FRAME_INFO_S* f) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_ReleaseFrame", "chn=%d", ViChn)) return r;
  if (!ChnOk(ViChn)) return HI_ERR_VI_INVALID_CHNID;
  if (!f) return HI_ERR_VI_NULL_PTR;
  plat::ViPutFrame(ViChn, f);
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VI_SetUserPic(const VI_USERPIC_ATTR_S* p) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_SetUserPic", "pic=%ux%u", p ? p->stUsrPicFrm.stVFrame.u32Width : 0,
                                p ? p->stUsrPicFrm.stVFrame.u32Height : 0))
    return r;
  if (!p) return HI_ERR_VI_NULL_PTR;
  // A picture without planes (one that could not be built) is refused.
  const VIDEO_FRAME_S& f = p->stUsrPicFrm.stVFrame;
  if (!f.pVirAddr[0] || !f.pVirAddr[1] || !f.u32Width || !f.u32Height || f.u32Stride[0] < f.u32Width)
    return HI_ERR_VI_ILLEGAL_PARAM;
  ViState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  s.userPic = *p;
  s.userPicSet = true;
  return HI_SUCCESS;
}

static HI_S32 UserPic(const char* name, HI_S32 ViChn, bool on) {
  if (HI_S32 r = plat::MpiEnter(name, "chn=%d", ViChn)) return r;
  if (!ChnOk(ViChn)) return HI_ERR_VI_INVALID_CHNID;
  ViChnState& c = State().chn[ViChn];
  std::lock_guard<OsalMutex> g(c.lock);
  if (c.userPic != on) ViLog("chn %d userpic %s", ViChn, on ? "on" : "off");
  c.userPic = on;
  DropHeld(c);
  return HI_SUCCESS;
}
HI_S32 HI_MPI_VI_EnableChnInterrupt(HI_S32 ViChn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_EnableChnInterrupt", "chn=%d", ViChn)) return r;
  return ChnOk(ViChn) ? HI_SUCCESS : HI_ERR_VI_INVALID_CHNID;
}

HI_S32 HI_MPI_VI_DisableChnInterrupt(HI_S32 ViChn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_DisableChnInterrupt", "chn=%d", ViChn)) return r;
  return ChnOk(ViChn) ? HI_SUCCESS : HI_ERR_VI_INVALID_CHNID;
}

HI_S32 HI_MPI_VI_EnableUserPic(HI_S32 ViChn) { return UserPic("HI_MPI_VI_EnableUserPic", ViChn, true); }
HI_S32 HI_MPI_VI_DisableUserPic(HI_S32 ViChn) { return UserPic("HI_MPI_VI_DisableUserPic", ViChn, false); }

HI_S32 HI_MPI_VI_EnableCascade(HI_S32 ViDev) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_EnableCascade", "dev=%d", ViDev)) return r;
  return DevOk(ViDev) ? HI_SUCCESS : HI_ERR_VI_INVALID_DEVID;
}

HI_S32 HI_MPI_VI_EnableCascadeChn(HI_S32 ViChn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_EnableCascadeChn", "chn=%d", ViChn)) return r;
  return ChnOk(ViChn) ? HI_SUCCESS : HI_ERR_VI_INVALID_CHNID;
}

HI_S32 HI_MPI_VI_SetDrvIntParam(HI_S32 s32Value) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VI_SetDrvIntParam", "value=%d", s32Value)) return r;
  ViState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  s.drvParam = s32Value;
  return HI_SUCCESS;
}

namespace plat {

void ViReset() {
  ViState& s = State();
  {
    std::lock_guard<OsalMutex> g(s.lock);
    for (int d = 0; d < VIU_MAX_DEV_NUM; ++d) s.devAttrSet[d] = s.devEnabled[d] = false;
    s.userPicSet = false;
  }
  for (ViChnState& c : s.chn) {
    std::lock_guard<OsalMutex> g(c.lock);
    c.attrSet = c.minorSet = c.enabled = c.userPic = false;
    c.boundDev = -1;
    c.depth = 0;
    DropHeld(c);
    c.startNo = c.firstNo = c.nextStartNo = 0;
    c.stallSeen = false;
    c.routedCam = -2;
    c.yuv.reset();
  }
}

HI_S32 ViTakeFrame(HI_S32 viChn, HI_U32 lastTimeRef, HI_U32 depth, HI_S32 timeoutMs, VIDEO_FRAME_INFO_S* out) {
  if (!ChnOk(viChn)) return HI_ERR_VI_INVALID_CHNID;
  ViState& s = State();
  ViChnState& c = s.chn[viChn];
  const uint64_t deadline = timeoutMs < 0 ? UINT64_MAX : MonotonicUs() + static_cast<uint64_t>(timeoutMs) * 1000;
  for (;;) {
    uint64_t dueUs = 0;
    if (BoardViStalled(viChn)) {
      // A stalled channel captures nothing until the board lets it go again.
      {
        std::lock_guard<OsalMutex> g(c.lock);
        c.stallSeen = true;
      }
      const uint64_t now = MonotonicUs();
      if (now >= deadline) return HI_ERR_VI_BUF_EMPTY;
      SleepUs(deadline - now < 20000 ? deadline - now : 20000);
      continue;
    }
    // The no-signal picture as it is now, read under the module lock (taken before
    // a channel's lock, never inside it).
    VI_USERPIC_ATTR_S pic{};
    bool picSet = false;
    {
      std::lock_guard<OsalMutex> g(s.lock);
      picSet = s.userPicSet;
      if (picSet) pic = s.userPic;
    }
    const DevSnap devs = SnapDevs(s);
    {
      std::lock_guard<OsalMutex> g(c.lock);
      if (!c.enabled) return HI_ERR_VI_NOT_PERM;
      BoardCam camRec;
      const BoardCam* cam = RoutedCam(viChn, c, devs, &camRec);
      const uint64_t now = MonotonicUs();
      const uint64_t period = 1000000 / ChnFps(cam, c.attr);
      if (period != c.periodUs || c.stallSeen) {
        // A new rate, or the end of a stall: capture goes on from the next number.
        DropHeld(c);
        Renumber(c, now, NewestNo(c, now) + 1, period);
        c.stallSeen = false;
      }
      const int64_t newest = NewestNo(c, now);
      int64_t want = newest;
      if (lastTimeRef != 0xFFFFFFFF && static_cast<int64_t>(lastTimeRef / 2) <= newest)
        want = static_cast<int64_t>(lastTimeRef / 2) + 1;
      // A consumer that fell behind by more than its queue lost the oldest frames.
      const int64_t oldest = newest - static_cast<int64_t>(depth ? depth : 1) + 1;
      if (want < oldest) want = oldest;
      if (want < c.firstNo) want = c.firstNo;
      if (want > newest) {
        dueUs = c.startUs + static_cast<uint64_t>(want - c.startNo) * c.periodUs;
      } else {
        const VI_CHN_ATTR_S& a = c.attr;
        if (!c.pool.Reserve("vi" + std::to_string(viChn),
                            PictureBytes(a.stDestSize.u32Width, a.stDestSize.u32Height, a.enPixFormat),
                            FramePool::kMaxBufs))
          return HI_ERR_VI_BUSY;
        const ViHeld* h = FrameNo(cam, c, want, picSet ? &pic : nullptr);
        if (!h) return HI_ERR_VI_BUSY;  // every buffer is held by consumers
        c.pool.Ref(h->idx);
        out->stVFrame = h->frame;
        out->u32PoolId = static_cast<HI_U32>(h->idx);
        return HI_SUCCESS;
      }
    }
    const uint64_t now = MonotonicUs();
    if (now >= deadline) return HI_ERR_VI_BUF_EMPTY;
    uint64_t wake = dueUs < deadline ? dueUs : deadline;
    if (wake > now) SleepUs(wake - now);
  }
}

void ViPutFrame(HI_S32 viChn, const VIDEO_FRAME_INFO_S* frame) {
  if (!ChnOk(viChn) || !frame) return;
  ViChnState& c = State().chn[viChn];
  std::lock_guard<OsalMutex> g(c.lock);
  c.pool.Put(static_cast<int32_t>(frame->u32PoolId));
}

}  // namespace plat
