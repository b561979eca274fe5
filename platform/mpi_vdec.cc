/*
 * Turns access units into NV12 pictures on the caller's own thread: a send decodes its unit,
 * copies each resulting picture into a pool buffer, queues it, logs it and passes it to the VPSS
 * groups bound to the channel. Readers take pictures from the queue and later give the buffer back
 * by its index. A channel has to be created and then started before it accepts data. Its state
 * sits in one static slot, read and changed under that slot's lock, so a send holds up the
 * channel's other calls until decoding and forwarding end.
 */
#include "platform/mpi_vdec.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include "core/osal/osal.h"
#include "platform/frame_pool.h"
#include "platform/mmz.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_sys_calls.h"
#include "platform/mpi_vpss.h"
#include "platform/run_env.h"

namespace {

struct QueuedPic {
  int32_t idx;
  VIDEO_FRAME_S frame;
};

// One slot is reused by every create and destroy of the same channel number, so CreateChn must
// reset what should not carry over. The pool is left alone by both, and pictures a reader still
// holds keep their buffers.
struct Chn {
  OsalMutex lock;
  pthread_cond_t picReady = PTHREAD_COND_INITIALIZER;
  bool created = false;
  bool receiving = false;
  VDEC_CHN_ATTR_S attr{};
  VDEC_PRTCL_PARAM_S prtcl{};
  uint32_t bufPhys = 0;  // the stream buffer taken from the channel's zone
  AVCodecContext* ctx = nullptr;
  AVPacket* pkt = nullptr;
  AVFrame* pic = nullptr;
  plat::FramePool pool;
  std::deque<QueuedPic> queue;
  uint32_t recvFrames = 0, decodedFrames = 0, picCount = 0;
  HI_S32 lastFwdErr = HI_SUCCESS;
};

Chn* Chans() {
  static Chn chans[VDEC_MAX_CHN_NUM];
  return chans;
}

// Channels decode in parallel under their own locks but append to the same log file. This lock is
// taken while a channel lock is held, so code holding it must not take a channel lock.
OsalMutex& LogLock() {
  static OsalMutex m;
  return m;
}

// Sets err to UNEXIST even when it returns a slot, since the slot may not be created yet. The
// caller checks that under the lock and then replaces err.
Chn* Find(VDEC_CHN chn, HI_S32* err) {
  if (chn < 0 || chn >= VDEC_MAX_CHN_NUM) {
    *err = HI_ERR_VDEC_INVALID_CHNID;
    return nullptr;
  }
  *err = HI_ERR_VDEC_UNEXIST;
  return &Chans()[chn];
}

// A created channel under its lock, or why not: a bad channel number, a null argument
// (argOk false) or a channel not created, checked in that order.
struct LockedChn {
  Chn* c = nullptr;
  // Held for as long as the LockedChn lives, so an entry point stays locked until it returns.
  std::unique_lock<OsalMutex> lock;
  HI_S32 err = HI_SUCCESS;
};

LockedChn LockCreated(VDEC_CHN chn, bool argOk = true) {
  LockedChn l;
  Chn* c = Find(chn, &l.err);
  if (!c) return l;
  if (!argOk) {
    l.err = HI_ERR_VDEC_NULL_PTR;
    return l;
  }
  // The lock comes before the look at created, because create and destroy change that flag under
  // it.
  l.lock = std::unique_lock<OsalMutex>(c->lock);
  if (!c->created) {
    l.err = HI_ERR_VDEC_UNEXIST;
    l.lock.unlock();
    return l;
  }
  l.err = HI_SUCCESS;
  l.c = c;
  return l;
}

AVCodecID CodecOf(HI_U32 enType) {
  switch (enType) {
    case 96: return AV_CODEC_ID_H264;
    case 230: return AV_CODEC_ID_MPEG4;
    case 1002: return AV_CODEC_ID_MJPEG;
    default: return AV_CODEC_ID_NONE;
  }
}

// The libavcodec free calls accept null and set the pointer to null, so this also works on a codec
// that was only partly opened.
void CloseCodec(Chn* c) {
  avcodec_free_context(&c->ctx);
  av_packet_free(&c->pkt);
  av_frame_free(&c->pic);
}

// On failure the parts already allocated stay in the channel, and the caller has to run
// CloseCodec.
bool OpenCodec(Chn* c) {
  const AVCodec* codec = avcodec_find_decoder(CodecOf(c->attr.enType));
  if (!codec) return false;
  c->ctx = avcodec_alloc_context3(codec);
  c->pkt = av_packet_alloc();
  c->pic = av_frame_alloc();
  if (!c->ctx || !c->pkt || !c->pic) return false;
  // Frame threads would hold pictures back for several sends, while SendStream counts on getting a
  // unit's picture within the same call.
  c->ctx->thread_count = 1;
  c->ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
  // Also outputs frames that come before the first key frame.
  c->ctx->flags2 |= AV_CODEC_FLAG2_SHOW_ALL;
  return avcodec_open2(c->ctx, codec, nullptr) == 0;
}

// Gives back only the buffers still queued. Pictures already handed out by GetImage stay held
// until ReleaseImage.
void DropQueue(Chn* c) {
  for (const QueuedPic& q : c->queue) c->pool.Put(q.idx);
  c->queue.clear();
}

// Called after picCount is raised, so a channel's first picture is logged as pic=1. If the file
// can't be opened the picture simply goes unlogged.
void LogPicture(VDEC_CHN chn, const Chn& c, const VIDEO_FRAME_S& f) {
  std::lock_guard<OsalMutex> g(LogLock());
  const std::string path = plat::RunPath(("chip" + std::to_string(plat::LocalChipId()) + ".vdec.log").c_str());
  if (FILE* fp = fopen(path.c_str(), "a")) {
    fprintf(fp, "chn=%d pic=%u %ux%u pts=%llu type=%u\n", chn, c.picCount, f.u32Width, f.u32Height,
            static_cast<unsigned long long>(f.u64pts), c.attr.enType);
    fclose(fp);
  }
}

// Planar YUV of any subsampling (or grey) into NV12.
void ToNv12(const AVFrame* src, const VIDEO_FRAME_S& dst) {
  const uint32_t w = dst.u32Width, h = dst.u32Height;
  auto* y = static_cast<uint8_t*>(dst.pVirAddr[0]);
  auto* uv = static_cast<uint8_t*>(dst.pVirAddr[1]);
  // Copied row by row because the decoder's line size and the buffer's stride can both differ from
  // the width.
  for (uint32_t r = 0; r < h; ++r) memcpy(y + r * dst.u32Stride[0], src->data[0] + r * src->linesize[0], w);
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(src->format));
  // Needs separate U and V planes. Without them the shifts stay 0 and the chroma is filled with
  // 128, which is neutral grey.
  const bool chroma = d && d->nb_components >= 3 && src->data[1] && src->data[2];
  const int sh = chroma ? d->log2_chroma_w : 0, sv = chroma ? d->log2_chroma_h : 0;
  for (uint32_t r = 0; r < h / 2; ++r) {
    uint8_t* out = uv + r * dst.u32Stride[1];
    if (!chroma) {
      memset(out, 128, w);
      continue;
    }
    // The output has a chroma row for every two luma rows. For output row 3, a 4:2:0 source (sv 1)
    // gives row 3, and a 4:2:2 source (sv 0) gives row 6, skipping every other row.
    const uint8_t* u = src->data[1] + ((r * 2) >> sv) * src->linesize[1];
    const uint8_t* v = src->data[2] + ((r * 2) >> sv) * src->linesize[2];
    for (uint32_t x = 0; x < w / 2; ++x) {
      // The same mapping across: for x = 5, 4:4:4 (sh 0) reads sample 10, 4:2:0 (sh 1) reads 5 and
      // 4:1:1 (sh 2) reads 2.
      out[2 * x] = u[(x * 2) >> sh];
      out[2 * x + 1] = v[(x * 2) >> sh];
    }
  }
}

// A failure is printed when it first happens, not for every picture.
void ForwardToBoundGroups(VDEC_CHN chn, const VIDEO_FRAME_INFO_S& f, HI_S32* pLastErr) {
  for (HI_S32 g = 0; g < VPSS_MAX_GRP_NUM; ++g) {
    MPP_CHN_S src{};
    // A binding is looked up from its destination, so all groups are asked for their source. Doing
    // this for each picture lets a bind or unbind take effect at the next one.
    if (!plat::SysFindSource({HI_ID_VPSS, g, 0}, &src)) continue;
    if (src.enModId != HI_ID_VDEC || src.s32ChnId != chn) continue;
    const HI_S32 r = HI_MPI_VPSS_UserSendFrame(g, &f);
    if (r != HI_SUCCESS && r != *pLastErr) printf("vdec chn %d: picture to VPSS group %d failed 0x%x\n", chn, g, r);
    *pLastErr = r;
  }
}

// Queues the decoded picture `c->pic`; called under the channel lock.
void TakePicture(VDEC_CHN chn, Chn* c, HI_U64 pts) {
  // NV12 shares chroma between pairs of pixels, so odd sizes are rounded down: 65x49 becomes
  // 64x48, and a width of 1 becomes 0 and is dropped below.
  const uint32_t w = static_cast<uint32_t>(c->pic->width) & ~1u, h = static_cast<uint32_t>(c->pic->height) & ~1u;
  // Buffers are sized for the channel's attributes, so a larger picture would be written past the
  // end.
  if (w == 0 || h == 0 || w > c->attr.u32PicWidth || h > c->attr.u32PicHeight) {
    printf("vdec chn %d: picture %ux%u outside the channel's %ux%u, dropped\n", chn, w, h, c->attr.u32PicWidth,
           c->attr.u32PicHeight);
    return;
  }
  // SetPrtclParam stores larger counts unchanged, but the queue holds two at most: a count of 5
  // acts as 2.
  const uint32_t depth = std::clamp<uint32_t>(c->prtcl.au32Param[kVdecPrtclDisplayFrames], 1, 2);
  // A loop, since the count may have been lowered from 2 to 1 with two pictures waiting. Putting
  // the old buffers back before Take lets this picture use one of them.
  while (c->queue.size() >= depth) {
    c->pool.Put(c->queue.front().idx);
    c->queue.pop_front();
  }
  // Sized from the channel and not from this picture, so a change of size within the stream still
  // fits.
  const uint32_t bytes = PictureBytes(c->attr.u32PicWidth, c->attr.u32PicHeight, PIXEL_FORMAT_YUV_SEMIPLANAR_420);
  int32_t idx = -1;
  if (c->pool.Reserve("vdecpic" + std::to_string(chn), bytes, plat::FramePool::kMaxBufs)) idx = c->pool.Take();
  if (idx < 0) {
    printf("vdec chn %d: every picture buffer is held, picture dropped\n", chn);
    return;
  }
  QueuedPic q{idx, {}};
  plat::FrameFromBuf(c->pool, idx, w, h, PIXEL_FORMAT_YUV_SEMIPLANAR_420, &q.frame);
  ToNv12(c->pic, q.frame);
  q.frame.u64pts = pts;
  q.frame.u32TimeRef = c->picCount * 2;
  ++c->picCount;
  // The queue now owns the buffer. The channel lock keeps readers from taking or releasing it
  // until the forwarding below is done.
  c->queue.push_back(q);
  LogPicture(chn, *c, q.frame);
  VIDEO_FRAME_INFO_S info{q.frame, static_cast<HI_U32>(idx)};
  ForwardToBoundGroups(chn, info, &c->lastFwdErr);
  pthread_cond_broadcast(&c->picReady);
}

}  // namespace

HI_S32 HI_MPI_VDEC_CreateChn(VDEC_CHN chn, const VDEC_CHN_ATTR_S* a) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VDEC_CreateChn", "chn=%d", chn)) return r;
  HI_S32 err = 0;
  Chn* c = Find(chn, &err);
  if (!c) return err;
  if (!a) return HI_ERR_VDEC_NULL_PTR;
  if (CodecOf(a->enType) == AV_CODEC_ID_NONE) return HI_ERR_VDEC_NOT_SUPPORT;
  if (a->u32PicWidth == 0 || a->u32PicHeight == 0 || a->u32PicWidth > 5632 || a->u32PicHeight > 4224 ||
      a->u32BufSize == 0)
    return HI_ERR_VDEC_ILLEGAL_PARAM;
  std::lock_guard<OsalMutex> g(c->lock);
  if (c->created) return HI_ERR_VDEC_EXIST;
  char zone[32] = {};
  const MPP_CHN_S me{HI_ID_VDEC, 0, chn};
  // If this leaves the zone name empty, the allocation below is given null instead of a name.
  HI_MPI_SYS_GetMemConf(&me, zone);
  void* virt = nullptr;
  if (plat::MmzAlloc(zone[0] ? zone : nullptr, ("vdec" + std::to_string(chn)).c_str(), a->u32BufSize, &c->bufPhys,
                     &virt) != 0)
    return HI_ERR_VDEC_NOMEM;
  // Has to come before OpenCodec, which picks the decoder from attr.
  c->attr = *a;
  c->prtcl = {};
  c->prtcl.au32Param[kVdecPrtclDisplayFrames] = 2;
  if (!OpenCodec(c)) {
    CloseCodec(c);
    plat::MmzFree(c->bufPhys);
    return HI_ERR_VDEC_NOT_SUPPORT;
  }
  c->created = true;
  c->receiving = false;
  c->recvFrames = c->decodedFrames = c->picCount = 0;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VDEC_DestroyChn(VDEC_CHN chn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VDEC_DestroyChn", "chn=%d", chn)) return r;
  LockedChn l = LockCreated(chn);
  if (l.err != HI_SUCCESS) return l.err;
  Chn* c = l.c;
  DropQueue(c);
  CloseCodec(c);
  plat::MmzFree(c->bufPhys);
  c->created = c->receiving = false;
  // Wakes readers blocked in GetImage. They find created false and return UNEXIST.
  pthread_cond_broadcast(&c->picReady);
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VDEC_GetChnAttr(VDEC_CHN chn, VDEC_CHN_ATTR_S* a) {
  LockedChn l = LockCreated(chn, a != nullptr);
  if (l.err != HI_SUCCESS) return l.err;
  Chn* c = l.c;
  *a = c->attr;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VDEC_GetPrtclParam(VDEC_CHN chn, VDEC_PRTCL_PARAM_S* p) {
  LockedChn l = LockCreated(chn, p != nullptr);
  if (l.err != HI_SUCCESS) return l.err;
  Chn* c = l.c;
  *p = c->prtcl;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VDEC_SetPrtclParam(VDEC_CHN chn, const VDEC_PRTCL_PARAM_S* p) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VDEC_SetPrtclParam", "chn=%d", chn)) return r;
  LockedChn l = LockCreated(chn, p != nullptr);
  if (l.err != HI_SUCCESS) return l.err;
  Chn* c = l.c;
  if (p->au32Param[kVdecPrtclDisplayFrames] == 0) return HI_ERR_VDEC_ILLEGAL_PARAM;
  c->prtcl = *p;
  return HI_SUCCESS;
}

// Only opens or closes the channel for sends. Queued pictures and the decoder's state stay, so a
// stopped channel can still be read empty.
static HI_S32 SetReceiving(VDEC_CHN chn, bool on) {
  LockedChn l = LockCreated(chn);
  if (l.err != HI_SUCCESS) return l.err;
  Chn* c = l.c;
  c->receiving = on;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VDEC_StartRecvStream(VDEC_CHN chn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VDEC_StartRecvStream", "chn=%d", chn)) return r;
  return SetReceiving(chn, true);
}

HI_S32 HI_MPI_VDEC_StopRecvStream(VDEC_CHN chn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VDEC_StopRecvStream", "chn=%d", chn)) return r;
  return SetReceiving(chn, false);
}

// The two leftover stream figures are 0 because a unit is decoded before its send returns.
// Pictures already fetched don't count as left.
HI_S32 HI_MPI_VDEC_Query(VDEC_CHN chn, VDEC_CHN_STAT_S* s) {
  LockedChn l = LockCreated(chn, s != nullptr);
  if (l.err != HI_SUCCESS) return l.err;
  Chn* c = l.c;
  *s = {0, 0, static_cast<HI_U32>(c->queue.size()), c->receiving ? HI_TRUE : HI_FALSE, c->recvFrames,
        c->decodedFrames};
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VDEC_ResetChn(VDEC_CHN chn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VDEC_ResetChn", "chn=%d", chn)) return r;
  LockedChn l = LockCreated(chn);
  if (l.err != HI_SUCCESS) return l.err;
  Chn* c = l.c;
  if (c->receiving) return HI_ERR_VDEC_NOT_PERM;  // stop receiving first
  DropQueue(c);
  // The decoder stays open and the counters go on, so the channel can be started again without a
  // new create.
  avcodec_flush_buffers(c->ctx);
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VDEC_SendStream(VDEC_CHN chn, const VDEC_STREAM_S* s, HI_S32 /*s32MilliSec*/) {
  // A null address is accepted only together with a length of 0.
  LockedChn l = LockCreated(chn, s && (s->pu8Addr || !s->u32Len));
  if (l.err != HI_SUCCESS) return l.err;
  Chn* c = l.c;
  if (!c->receiving) return HI_ERR_VDEC_NOT_PERM;
  // Each unit decodes before the send returns, so the buffer only has to hold it.
  if (s->u32Len > c->attr.u32BufSize) return HI_ERR_VDEC_BUF_FULL;
  // An empty packet with null data means end of stream to libavcodec, which would then refuse
  // further units until flushed.
  if (s->u32Len == 0) return HI_SUCCESS;
  ++c->recvFrames;
  c->pkt->data = s->pu8Addr;
  c->pkt->size = static_cast<int>(s->u32Len);
  c->pkt->pts = static_cast<int64_t>(s->u64PTS);
  if (avcodec_send_packet(c->ctx, c->pkt) < 0) return HI_SUCCESS;  // a broken unit gives no picture
  // Takes pictures until the decoder has no more. One left inside could make it refuse the next
  // unit, which would then pass for a broken one.
  while (avcodec_receive_frame(c->ctx, c->pic) == 0) {
    ++c->decodedFrames;
    const int64_t pts = c->pic->pts != AV_NOPTS_VALUE ? c->pic->pts : static_cast<int64_t>(s->u64PTS);
    TakePicture(chn, c, static_cast<HI_U64>(pts));
    av_frame_unref(c->pic);
  }
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VDEC_GetImage(VDEC_CHN chn, VIDEO_FRAME_INFO_S* f, HI_S32 ms) {
  LockedChn l = LockCreated(chn, f != nullptr);
  if (l.err != HI_SUCCESS) return l.err;
  Chn* c = l.c;
  timespec until{};
  // One deadline for the whole call, so being woken without a picture doesn't lengthen the wait.
  if (ms > 0) OsalDeadline(ms, &until);
  while (c->queue.empty() && c->created) {
    if (ms == 0) return HI_ERR_VDEC_BUF_EMPTY;
    // Waiting releases the channel lock, which SendStream needs to deliver a picture.
    if (ms < 0) pthread_cond_wait(&c->picReady, c->lock.native());
    else if (pthread_cond_timedwait(&c->picReady, c->lock.native(), &until) != 0) break;
  }
  // The queue is checked again after a timeout, so a picture that arrived right at the deadline is
  // still returned.
  if (c->queue.empty()) return c->created ? HI_ERR_VDEC_BUF_EMPTY : HI_ERR_VDEC_UNEXIST;
  const QueuedPic q = c->queue.front();
  // No Put here: the buffer passes to the caller, who must return it through ReleaseImage.
  c->queue.pop_front();
  *f = {q.frame, static_cast<HI_U32>(q.idx)};
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VDEC_ReleaseImage(VDEC_CHN chn, const VIDEO_FRAME_INFO_S* f) {
  LockedChn l = LockCreated(chn, f != nullptr);
  if (l.err != HI_SUCCESS) return l.err;
  Chn* c = l.c;
  // u32PoolId carries the buffer index set by GetImage. The range is checked before the pool is
  // asked, and an index nobody holds is refused, so a picture can't be released once too often.
  if (f->u32PoolId >= plat::FramePool::kMaxBufs || c->pool.Refs(static_cast<int32_t>(f->u32PoolId)) == 0)
    return HI_ERR_VDEC_ILLEGAL_PARAM;
  c->pool.Put(static_cast<int32_t>(f->u32PoolId));
  return HI_SUCCESS;
}

namespace plat {

// Releases in the same order as DestroyChn, one channel lock at a time. The slots stay, so the
// same numbers can be created again.
void VdecReset() {
  for (VDEC_CHN chn = 0; chn < VDEC_MAX_CHN_NUM; ++chn) {
    Chn* c = &Chans()[chn];
    std::lock_guard<OsalMutex> g(c->lock);
    if (!c->created) continue;
    DropQueue(c);
    CloseCodec(c);
    MmzFree(c->bufPhys);
    c->created = c->receiving = false;
  }
}

}  // namespace plat
