// Lock order: the module lock, then one channel's lock; a channel's encoder lock,
// then its lock. A picture is encoded under the encoder lock only, so channels
// encode in parallel and fetches, queries and requests never wait for an encode.
#include "platform/mpi_venc.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "core/osal/osal.h"
#include "platform/clock.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_sys_calls.h"
#include "platform/mpi_vpss.h"
#include "platform/venc_h264.h"

namespace {

struct Stream {
  plat::H264Frame frame;
  uint64_t pts = 0;
  uint32_t seq = 0;
  uint32_t nextPack = 0;  // packs already handed out by earlier fetches
};

struct Chn {
  std::mutex lock;  // everything below but the encoder
  std::condition_variable ready;
  VENC_CHN_ATTR_S attr{};
  VENC_GRP grp = -1;
  bool recv = false;
  bool attrChanged = true;
  bool idrRequested = false;  // the next encoded picture is a key frame
  uint32_t maxStreams = 8;
  VENC_PARAM_H264_VUI_S vui{};
  VENC_RC_PARAM_S rc{};
  uint32_t refMode = 0;
  std::deque<Stream> queue;
  uint32_t taken = 0;  // streams at the queue's front handed out, not released
  uint32_t seq = 0;
  int fd = -1;
  std::mutex encLock;  // the encoder, used by one picture at a time
  plat::H264Encoder enc;
  ~Chn() {
    if (fd >= 0) close(fd);
  }
};

struct Grp {
  bool created = false;
  VENC_CHN chn = -1;
  VENC_GRP_FRMRATE_S rate{0, 0};
  int64_t acc = 0;
};

struct VencState {
  std::mutex lock;
  Grp grps[VENC_MAX_GRP_NUM];
  // Per group: a feeder thread pulls the bound source's pictures. Kept apart from the
  // group and through its destruction: a feeder that has not yet seen the old
  // group's stop goes on serving the group made again, and no second one starts.
  bool feeding[VENC_MAX_GRP_NUM] = {};
  std::shared_ptr<Chn> chns[VENC_MAX_GRP_NUM];  // shared with an encode in progress
};

// Never destroyed: feeder threads may still run while the process exits.
VencState& State() {
  static VencState& s = *new VencState;
  return s;
}

bool IdOk(HI_S32 id) { return id >= 0 && id < VENC_MAX_GRP_NUM; }

bool AttrOk(const VENC_CHN_ATTR_S* a) {
  const VENC_ATTR_H264_S& h = a->stAttrH264e;
  if (a->enType != kVencPayloadH264) return false;
  if (h.u32PicWidth < 16 || h.u32PicHeight < 16 || h.u32PicWidth > 4096 || h.u32PicHeight > 4096) return false;
  if (h.u32PicWidth > h.u32MaxPicWidth || h.u32PicHeight > h.u32MaxPicHeight) return false;
  switch (a->enRcMode) {
    case VENC_RC_MODE_H264CBR:
    case VENC_RC_MODE_H264CBRv2:
      return a->stAttrH264Cbr.u32Gop >= 1 && a->stAttrH264Cbr.u32BitRate >= 1;
    case VENC_RC_MODE_H264VBR:
    case VENC_RC_MODE_H264VBRv2:
      return a->stAttrH264Vbr.u32Gop >= 1 && a->stAttrH264Vbr.u32MaxQp <= 51 &&
             a->stAttrH264Vbr.u32MinQp <= a->stAttrH264Vbr.u32MaxQp;
    default:
      return false;
  }
}

// A channel kept alive and locked while a call uses it.
struct ChnRef {
  std::shared_ptr<Chn> ch;
  std::unique_lock<std::mutex> lock;
};

// The channel under its lock, or an empty reference; the module lock is not held
// while the channel's lock is awaited.
ChnRef LockChn(VENC_CHN c) {
  ChnRef r;
  if (!IdOk(c)) return r;
  {
    VencState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    r.ch = s.chns[c];
  }
  if (r.ch) r.lock = std::unique_lock<std::mutex>(r.ch->lock);
  return r;
}

// Runs `f` on the channel under its lock: HI_SUCCESS, or HI_ERR_VENC_UNEXIST when
// there is no such channel.
template <typename F>
HI_S32 WithChn(VENC_CHN chn, F&& f) {
  ChnRef ref = LockChn(chn);
  if (!ref.ch) return HI_ERR_VENC_UNEXIST;
  f(*ref.ch);
  return HI_SUCCESS;
}

void Signal(Chn* ch) {
  if (ch->fd < 0) return;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(ch->fd, &one, sizeof one);
}

void Drain(Chn* ch) {
  if (ch->fd < 0) return;
  uint64_t v;
  [[maybe_unused]] ssize_t n = read(ch->fd, &v, sizeof v);
}

// Whether the group's frame-rate control keeps the next picture.
bool KeepPicture(Grp* g) {
  const int64_t src = g->rate.s32ViFrmRate, dst = g->rate.s32VpssFrmRate;
  if (src <= 0 || dst <= 0 || dst >= src) return true;
  g->acc += dst;
  if (g->acc < src) return false;
  g->acc -= src;
  return true;
}

// Under the channel's encoder lock: (re)opens the encoder for changed attributes;
// false when OpenH264 refuses them (the next picture tries again).
bool ReadyEncoder(Chn& ch) {
  VENC_CHN_ATTR_S attr;
  uint32_t refMode;
  bool reopen;
  {
    std::lock_guard<std::mutex> cg(ch.lock);
    attr = ch.attr;
    refMode = ch.refMode;
    reopen = ch.attrChanged || !ch.enc.IsOpen();
    ch.attrChanged = false;
  }
  return !reopen || ch.enc.Open(attr, plat::TargetFps(attr), refMode);
}

// The channel registered to a group, or null.
std::shared_ptr<Chn> GroupChn(VENC_GRP grp) {
  VencState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  const Grp& gr = s.grps[grp];
  return gr.created && gr.chn >= 0 ? s.chns[gr.chn] : nullptr;
}

// What the feeder of a group does next.
enum class Feed { kStop, kWait, kPull };

Feed FeedState(VENC_GRP grp) {
  VencState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  Grp& gr = s.grps[grp];
  Chn* ch = gr.created && gr.chn >= 0 ? s.chns[gr.chn].get() : nullptr;
  std::unique_lock<std::mutex> cg;
  if (ch) cg = std::unique_lock<std::mutex>(ch->lock);
  if (!ch || !ch->recv) {
    s.feeding[grp] = false;
    return Feed::kStop;
  }
  return ch->queue.size() >= ch->maxStreams ? Feed::kWait : Feed::kPull;
}

// The feeder of one group: pulls the pictures of the VPSS channel bound to the group
// and encodes them, until the group has no receiving channel. While the stream
// buffer is full it takes nothing, and the pictures wait in the VPSS queue.
void* GroupFeeder(void* arg) {
  const VENC_GRP grp = static_cast<VENC_GRP>(reinterpret_cast<uintptr_t>(arg));
  SetThreadName("vencFeed", 0);
  // The encoder is opened before the first picture is taken, so that its set-up
  // does not hold up the pictures behind it.
  if (std::shared_ptr<Chn> ch = GroupChn(grp)) {
    std::lock_guard<std::mutex> eg(ch->encLock);
    ReadyEncoder(*ch);
  }
  for (;;) {
    const Feed next = FeedState(grp);
    if (next == Feed::kStop) return nullptr;
    if (next == Feed::kWait) {
      plat::SleepUs(2000);
      continue;
    }
    MPP_CHN_S dest{HI_ID_GROUP, grp, 0}, src{};
    if (!plat::SysFindSource(dest, &src) || src.enModId != HI_ID_VPSS) {
      plat::SleepUs(10000);
      continue;
    }
    VIDEO_FRAME_INFO_S f{};
    if (HI_S32 r = HI_MPI_VPSS_GetChnFrame(src.s32DevId, src.s32ChnId, &f, 50); r != HI_SUCCESS) {
      if (r != HI_ERR_VPSS_BUF_EMPTY) plat::SleepUs(10000);  // not started or busy: no spinning
      continue;
    }
    const VIDEO_FRAME_S& v = f.stVFrame;
    VENC_PIC_S p{v.u32Width, v.u32Height, static_cast<const HI_U8*>(v.pVirAddr[0]), static_cast<const HI_U8*>(v.pVirAddr[1]),
                 v.u32Stride[0], v.u32Stride[1], v.enPixelFormat == PIXEL_FORMAT_YUV_SEMIPLANAR_422, v.u64pts};
    if (p.pY && p.pUV) HI_MPI_VENC_SendFrame(grp, &p);
    HI_MPI_VPSS_ReleaseChnFrame(src.s32DevId, src.s32ChnId, &f);
  }
}

void StartFeeder(VENC_GRP grp) {
  pthread_t tid;
  if (OSAL_TaskCreate(&tid, 75, 65536, GroupFeeder, 1, reinterpret_cast<void*>(static_cast<uintptr_t>(grp))) != 0) {
    VencState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.feeding[grp] = false;
  }
}

}  // namespace

HI_S32 HI_MPI_VENC_CreateGroup(VENC_GRP grp) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VENC_CreateGroup", "grp=%d", grp)) return r;
  if (!IdOk(grp)) return HI_ERR_VENC_INVALID_CHNID;
  VencState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.grps[grp].created) return HI_ERR_VENC_EXIST;
  s.grps[grp] = Grp{};
  s.grps[grp].created = true;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VENC_DestroyGroup(VENC_GRP grp) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VENC_DestroyGroup", "grp=%d", grp)) return r;
  if (!IdOk(grp)) return HI_ERR_VENC_INVALID_CHNID;
  VencState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.grps[grp].created) return HI_ERR_VENC_UNEXIST;
  if (s.grps[grp].chn >= 0) return HI_ERR_VENC_BUSY;
  s.grps[grp] = Grp{};
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VENC_CreateChn(VENC_CHN chn, const VENC_CHN_ATTR_S* pAttr) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VENC_CreateChn", "chn=%d w=%u h=%u rc=%d", chn,
                                pAttr ? pAttr->stAttrH264e.u32PicWidth : 0, pAttr ? pAttr->stAttrH264e.u32PicHeight : 0,
                                pAttr ? pAttr->enRcMode : -1))
    return r;
  if (!IdOk(chn)) return HI_ERR_VENC_INVALID_CHNID;
  if (!pAttr) return HI_ERR_VENC_NULL_PTR;
  if (!AttrOk(pAttr)) return HI_ERR_VENC_ILLEGAL_PARAM;
  VencState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.chns[chn]) return HI_ERR_VENC_EXIST;
  auto ch = std::make_shared<Chn>();
  ch->attr = *pAttr;
  ch->fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  s.chns[chn] = std::move(ch);
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VENC_DestroyChn(VENC_CHN chn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VENC_DestroyChn", "chn=%d", chn)) return r;
  if (!IdOk(chn)) return HI_ERR_VENC_INVALID_CHNID;
  VencState& s = State();
  std::shared_ptr<Chn> dead;  // freed outside the locks (an encode may still hold it)
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.chns[chn]) return HI_ERR_VENC_UNEXIST;
    std::lock_guard<std::mutex> cg(s.chns[chn]->lock);
    if (s.chns[chn]->grp >= 0 || s.chns[chn]->recv) return HI_ERR_VENC_BUSY;
    dead = std::move(s.chns[chn]);
  }
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VENC_RegisterChn(VENC_GRP grp, VENC_CHN chn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VENC_RegisterChn", "grp=%d chn=%d", grp, chn)) return r;
  if (!IdOk(grp) || !IdOk(chn)) return HI_ERR_VENC_INVALID_CHNID;
  VencState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.grps[grp].created || !s.chns[chn]) return HI_ERR_VENC_UNEXIST;
  if (s.grps[grp].chn >= 0 || s.chns[chn]->grp >= 0) return HI_ERR_VENC_EXIST;
  std::lock_guard<std::mutex> cg(s.chns[chn]->lock);
  s.grps[grp].chn = chn;
  s.chns[chn]->grp = grp;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VENC_UnRegisterChn(VENC_CHN chn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VENC_UnRegisterChn", "chn=%d", chn)) return r;
  if (!IdOk(chn)) return HI_ERR_VENC_INVALID_CHNID;
  VencState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.chns[chn]) return HI_ERR_VENC_UNEXIST;
  std::lock_guard<std::mutex> cg(s.chns[chn]->lock);
  Chn& ch = *s.chns[chn];
  if (ch.grp < 0) return HI_ERR_VENC_NOT_PERM;
  if (ch.recv) return HI_ERR_VENC_BUSY;
  s.grps[ch.grp].chn = -1;
  ch.grp = -1;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VENC_StartRecvPic(VENC_CHN chn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VENC_StartRecvPic", "chn=%d", chn)) return r;
  if (!IdOk(chn)) return HI_ERR_VENC_INVALID_CHNID;
  VencState& s = State();
  VENC_GRP grp;
  {
    std::lock_guard<std::mutex> g(s.lock);
    Chn* ch = s.chns[chn].get();
    if (!ch) return HI_ERR_VENC_UNEXIST;
    std::lock_guard<std::mutex> cg(ch->lock);
    if (ch->grp < 0) return HI_ERR_VENC_NOT_PERM;
    ch->recv = true;
    grp = ch->grp;
    if (s.feeding[grp]) return HI_SUCCESS;
    s.feeding[grp] = true;
  }
  StartFeeder(grp);
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VENC_StopRecvPic(VENC_CHN chn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VENC_StopRecvPic", "chn=%d", chn)) return r;
  return WithChn(chn, [&](Chn& c) { c.recv = false; });
}

HI_S32 HI_MPI_VENC_SetChnAttr(VENC_CHN chn, const VENC_CHN_ATTR_S* pAttr) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VENC_SetChnAttr", "chn=%d w=%u h=%u rc=%d", chn,
                                pAttr ? pAttr->stAttrH264e.u32PicWidth : 0, pAttr ? pAttr->stAttrH264e.u32PicHeight : 0,
                                pAttr ? pAttr->enRcMode : -1))
    return r;
  if (!pAttr) return HI_ERR_VENC_NULL_PTR;
  if (!AttrOk(pAttr)) return HI_ERR_VENC_ILLEGAL_PARAM;
  ChnRef ref = LockChn(chn);
  Chn* ch = ref.ch.get();
  if (!ch) return HI_ERR_VENC_UNEXIST;
  const VENC_ATTR_H264_S& o = ch->attr.stAttrH264e;
  const VENC_ATTR_H264_S& n = pAttr->stAttrH264e;
  // Sizes, buffer and profile are fixed once the channel exists.
  if (o.u32MaxPicWidth != n.u32MaxPicWidth || o.u32MaxPicHeight != n.u32MaxPicHeight ||
      o.u32PicWidth != n.u32PicWidth || o.u32PicHeight != n.u32PicHeight || ch->attr.enRcMode != pAttr->enRcMode)
    return HI_ERR_VENC_NOT_PERM;
  ch->attr = *pAttr;
  ch->attrChanged = true;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VENC_GetChnAttr(VENC_CHN chn, VENC_CHN_ATTR_S* pAttr) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VENC_GetChnAttr", "chn=%d", chn)) return r;
  if (!pAttr) return HI_ERR_VENC_NULL_PTR;
  return WithChn(chn, [&](Chn& c) { *pAttr = c.attr; });
}

HI_S32 HI_MPI_VENC_SetMaxStreamCnt(VENC_CHN chn, HI_U32 u32MaxStrmCnt) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VENC_SetMaxStreamCnt", "chn=%d cnt=%u", chn, u32MaxStrmCnt)) return r;
  if (u32MaxStrmCnt < 1 || u32MaxStrmCnt > 64) return HI_ERR_VENC_ILLEGAL_PARAM;
  return WithChn(chn, [&](Chn& c) { c.maxStreams = u32MaxStrmCnt; });
}

HI_S32 HI_MPI_VENC_GetH264Vui(VENC_CHN chn, VENC_PARAM_H264_VUI_S* pVui) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VENC_GetH264Vui", "chn=%d", chn)) return r;
  if (!pVui) return HI_ERR_VENC_NULL_PTR;
  return WithChn(chn, [&](Chn& c) { *pVui = c.vui; });
}

HI_S32 HI_MPI_VENC_SetH264Vui(VENC_CHN chn, const VENC_PARAM_H264_VUI_S* pVui) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VENC_SetH264Vui", "chn=%d tick=%u scale=%u", chn,
                                pVui ? pVui->num_units_in_tick : 0, pVui ? pVui->time_scale : 0))
    return r;
  if (!pVui) return HI_ERR_VENC_NULL_PTR;
  return WithChn(chn, [&](Chn& c) { c.vui = *pVui; });
}

HI_S32 HI_MPI_VENC_GetRcPara(VENC_CHN chn, VENC_RC_PARAM_S* pRc) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VENC_GetRcPara", "chn=%d", chn)) return r;
  if (!pRc) return HI_ERR_VENC_NULL_PTR;
  return WithChn(chn, [&](Chn& c) { *pRc = c.rc; });
}

HI_S32 HI_MPI_VENC_SetRcPara(VENC_CHN chn, const VENC_RC_PARAM_S* pRc) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VENC_SetRcPara", "chn=%d", chn)) return r;
  if (!pRc) return HI_ERR_VENC_NULL_PTR;
  return WithChn(chn, [&](Chn& c) { c.rc = *pRc; });
}

HI_S32 HI_MPI_VENC_SetH264eRefMode(VENC_CHN chn, HI_U32 mode) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VENC_SetH264eRefMode", "chn=%d mode=%u", chn, mode)) return r;
  // A new layering takes a new encoder (from the next picture on).
  return WithChn(chn, [&](Chn& c) {
    if (c.refMode != mode) c.attrChanged = true;
    c.refMode = mode;
  });
}

HI_S32 HI_MPI_VENC_SetGrpFrmRate(VENC_GRP grp, const VENC_GRP_FRMRATE_S* pRate) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VENC_SetGrpFrmRate", "grp=%d vi=%d dst=%d", grp, pRate ? pRate->s32ViFrmRate : 0,
                                pRate ? pRate->s32VpssFrmRate : 0))
    return r;
  if (!IdOk(grp)) return HI_ERR_VENC_INVALID_CHNID;
  if (!pRate) return HI_ERR_VENC_NULL_PTR;
  VencState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.grps[grp].created) return HI_ERR_VENC_UNEXIST;
  s.grps[grp].rate = *pRate;
  s.grps[grp].acc = 0;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VENC_RequestIDR(VENC_CHN chn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VENC_RequestIDR", "chn=%d", chn)) return r;
  return WithChn(chn, [&](Chn& c) { c.idrRequested = true; });
}

HI_S32 HI_MPI_VENC_Query(VENC_CHN chn, VENC_CHN_STAT_S* pStat) {
  if (!pStat) return HI_ERR_VENC_NULL_PTR;
  ChnRef ref = LockChn(chn);
  Chn* ch = ref.ch.get();
  if (!ch) return HI_ERR_VENC_UNEXIST;
  *pStat = {};
  if (ch->queue.size() > ch->taken) {
    const Stream& st = ch->queue[ch->taken];
    pStat->u32CurPacks = static_cast<HI_U32>(st.frame.nals.size() - st.nextPack);
  }
  pStat->u32LeftStreamFrames = static_cast<HI_U32>(ch->queue.size() - ch->taken);
  for (size_t i = ch->taken; i < ch->queue.size(); ++i)
    for (const plat::H264Nal& n : ch->queue[i].frame.nals) pStat->u32LeftStreamBytes += static_cast<HI_U32>(n.bytes.size());
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VENC_GetStream(VENC_CHN chn, VENC_STREAM_S* pStream, HI_S32 s32MilliSec) {
  if (!pStream || !pStream->pstPack) return HI_ERR_VENC_NULL_PTR;
  if (pStream->u32PackCount == 0) return HI_ERR_VENC_ILLEGAL_PARAM;
  ChnRef ref = LockChn(chn);
  Chn* ch = ref.ch.get();
  if (!ch) return HI_ERR_VENC_UNEXIST;
  auto waiting = [ch] { return ch->queue.size() > ch->taken; };
  if (!waiting()) {
    if (s32MilliSec == 0) return HI_ERR_VENC_BUF_EMPTY;
    if (s32MilliSec < 0)
      ch->ready.wait(ref.lock, waiting);
    else if (!ch->ready.wait_for(ref.lock, std::chrono::milliseconds(s32MilliSec), waiting))
      return HI_ERR_VENC_BUF_EMPTY;
  }
  Stream& st = ch->queue[ch->taken];
  // A caller's array shorter than the stream gets the first packs; the rest stay
  // for the next fetch.
  const uint32_t left = static_cast<uint32_t>(st.frame.nals.size()) - st.nextPack;
  const uint32_t n = left < pStream->u32PackCount ? left : pStream->u32PackCount;
  for (uint32_t i = 0; i < n; ++i) {
    plat::H264Nal& nal = st.frame.nals[st.nextPack + i];
    VENC_PACK_S& p = pStream->pstPack[i];
    p = {};
    p.pu8Addr[0] = nal.bytes.data();
    p.u32Len[0] = static_cast<HI_U32>(nal.bytes.size());
    p.u64PTS = st.pts;
    p.bFieldEnd = p.bFrameEnd = st.nextPack + i + 1 == st.frame.nals.size();
    p.DataType = nal.type;
  }
  pStream->u32PackCount = n;
  pStream->u32Seq = st.seq;
  pStream->enRefSliceType = st.frame.refSlice;
  st.nextPack += n;
  if (st.nextPack == st.frame.nals.size()) ++ch->taken;
  if (!waiting()) Drain(ch);
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VENC_ReleaseStream(VENC_CHN chn, VENC_STREAM_S* pStream) {
  if (!pStream) return HI_ERR_VENC_NULL_PTR;
  ChnRef ref = LockChn(chn);
  Chn* ch = ref.ch.get();
  if (!ch) return HI_ERR_VENC_UNEXIST;
  // Only a stream fetched to its last pack leaves the queue.
  if (ch->taken == 0) {
    if (!ch->queue.empty() && ch->queue.front().nextPack > 0) return HI_SUCCESS;
    return HI_ERR_VENC_NOT_PERM;
  }
  ch->queue.pop_front();
  --ch->taken;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VENC_GetFd(VENC_CHN chn) {
  ChnRef ref = LockChn(chn);
  return ref.ch ? ref.ch->fd : -1;
}

HI_S32 HI_MPI_VENC_SendFrame(VENC_GRP grp, const VENC_PIC_S* pPic) {
  if (!IdOk(grp)) return HI_ERR_VENC_INVALID_CHNID;
  if (!pPic || !pPic->pY || !pPic->pUV) return HI_ERR_VENC_NULL_PTR;
  std::shared_ptr<Chn> ch;
  {
    VencState& s = State();
    std::lock_guard<std::mutex> mg(s.lock);
    Grp& gr = s.grps[grp];
    if (!gr.created) return HI_ERR_VENC_UNEXIST;
    if (gr.chn < 0) return HI_ERR_VENC_NOT_PERM;
    ch = s.chns[gr.chn];
    std::lock_guard<std::mutex> cg(ch->lock);
    if (!ch->recv) return HI_ERR_VENC_NOT_PERM;
    // A full stream buffer takes no picture: it is dropped before it is encoded, so
    // the pictures that follow still refer to the last one encoded.
    if (ch->queue.size() >= ch->maxStreams) return HI_ERR_VENC_BUF_FULL;
    if (!KeepPicture(&gr)) return HI_SUCCESS;
  }
  std::lock_guard<std::mutex> eg(ch->encLock);
  if (!ReadyEncoder(*ch)) return HI_ERR_VENC_ILLEGAL_PARAM;
  bool idr;
  VENC_PARAM_H264_VUI_S vui;
  {
    std::lock_guard<std::mutex> cg(ch->lock);
    idr = ch->idrRequested;
    ch->idrRequested = false;
    vui = ch->vui;
  }
  Stream st;
  const bool done = ch->enc.Encode(*pPic, idr, &st.frame, vui);
  std::lock_guard<std::mutex> cg(ch->lock);
  if (!done || st.frame.nals.empty()) {
    if (idr) ch->idrRequested = true;  // still owed to the next picture
    return done ? HI_SUCCESS : HI_ERR_VENC_BUSY;
  }
  if (st.frame.nals.size() > kVencMaxPacks) st.frame.nals.resize(kVencMaxPacks);
  st.pts = pPic->u64Pts;
  st.seq = ch->seq++;
  ch->queue.push_back(std::move(st));
  Signal(ch.get());
  ch->ready.notify_all();
  return HI_SUCCESS;
}

namespace plat {
void VencResetAll() {
  VencState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  for (auto& c : s.chns) c.reset();
  for (Grp& gr : s.grps) gr = Grp{};
}
}  // namespace plat
