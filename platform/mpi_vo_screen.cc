// Screen frames of the VO devices: what a display shows, for the zero channel. A
// display frame is due every frame interval of the PTS clock; the picture of frame
// n is drawn once, when it is first asked for, and carries the stamp n x interval.
#include <memory>
#include <mutex>
#include <string>

#include "core/osal/osal.h"
#include "platform/frame_pool.h"
#include "platform/mpi_sys_calls.h"
#include "platform/mpi_vo.h"
#include "platform/mpi_vo_dev.h"
#include "platform/pic_draw.h"
#include "platform/vo_compose.h"

namespace {

constexpr uint32_t kScreenBufs = 3;

struct Screen {
  HI_U32 width = 720, height = 576, fps = 25;
  std::unique_ptr<plat::FramePool> pool = std::make_unique<plat::FramePool>();
  int32_t cur = -1;           // buffer of the frame last drawn
  uint64_t curNo = UINT64_MAX;  // its display frame number
};

struct ScreenState {
  OsalMutex lock;
  Screen dev[VO_MAX_DEV_NUM];
};

ScreenState& State() {
  static ScreenState* s = new ScreenState;
  return *s;
}

bool DevOk(HI_S32 dev) { return dev >= 0 && dev < VO_MAX_DEV_NUM; }

}  // namespace

HI_S32 HI_MPI_VO_GetScreenFrame(HI_S32 VoDev, VIDEO_FRAME_INFO_S* f) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_GetScreenFrame", "dev=%d", VoDev)) return r;
  if (!DevOk(VoDev)) return HI_ERR_VO_INVALID_DEVID;
  if (!f) return HI_ERR_VO_NULL_PTR;
  HI_U64 now = 0;
  HI_MPI_SYS_GetCurPts(&now);
  ScreenState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  Screen& sc = s.dev[VoDev];
  const uint64_t interval = 1000000 / sc.fps;
  const uint64_t no = now / interval;
  if (no != sc.curNo || sc.cur < 0) {
    const HI_U32 bytes = PictureBytes(sc.width, sc.height, PIXEL_FORMAT_YUV_SEMIPLANAR_420);
    if (!sc.pool->Reserve("voscreen" + std::to_string(VoDev), bytes, kScreenBufs)) return HI_ERR_VO_BUSY;
    const int32_t idx = sc.pool->Take();
    if (idx < 0) return HI_ERR_VO_BUSY;  // the caller holds every frame
    VIDEO_FRAME_S v{};
    plat::FrameFromBuf(*sc.pool, idx, sc.width, sc.height, PIXEL_FORMAT_YUV_SEMIPLANAR_420, &v);
    plat::VoDevView d{};
    if (plat::VoDevState(VoDev, &d) && d.layerEnabled)
      plat::VoComposeScreen(VoDev, v);
    else
      plat::DrawPattern(v, static_cast<uint32_t>(VoDev), static_cast<uint32_t>(no), true);
    if (sc.cur >= 0) sc.pool->Put(sc.cur);
    sc.cur = idx;
    sc.curNo = no;
  }
  sc.pool->Ref(sc.cur);
  VIDEO_FRAME_S& v = f->stVFrame;
  v = {};
  plat::FrameFromBuf(*sc.pool, sc.cur, sc.width, sc.height, PIXEL_FORMAT_YUV_SEMIPLANAR_420, &v);
  v.enField = 2;
  v.u64pts = sc.curNo * interval;
  v.u32TimeRef = static_cast<HI_U32>(sc.curNo * 2);
  f->u32PoolId = static_cast<HI_U32>(sc.cur);
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VO_ReleaseScreenFrame(HI_S32 VoDev, const VIDEO_FRAME_INFO_S* f) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VO_ReleaseScreenFrame", "dev=%d", VoDev)) return r;
  if (!DevOk(VoDev)) return HI_ERR_VO_INVALID_DEVID;
  if (!f || f->u32PoolId >= kScreenBufs) return HI_ERR_VO_NULL_PTR;
  ScreenState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  s.dev[VoDev].pool->Put(static_cast<int32_t>(f->u32PoolId));
  return HI_SUCCESS;
}

namespace plat {

bool VoSetScreen(HI_S32 dev, HI_U32 width, HI_U32 height, HI_U32 fps) {
  if (!DevOk(dev) || width < 16 || height < 16 || width > 4096 || height > 4096 || fps == 0 || fps > 120) return false;
  ScreenState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  Screen& sc = s.dev[dev];
  sc.width = width & ~1u;
  sc.height = height & ~1u;
  sc.fps = fps;
  // Frames still held are dropped with the old buffers; the next one is drawn anew.
  sc.pool = std::make_unique<FramePool>();
  sc.cur = -1;
  return true;
}

}  // namespace plat
