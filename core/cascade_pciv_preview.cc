/*
 * Sets up and takes down, on position 0, the PCIV channels that receive pictures captured by
 * further chips, and tells the capturing chip to do its half. The owner in viParam picks the chip;
 * MakePcivChn allocates the buffers and fills the attributes that travel in the create message. A
 * preview goes through create, set, stop and destroy in that order. For analysis, SetVcaRealChan
 * must come before CreatePcivForVca. Setting up works locally first and then sends; taking down
 * sends first. The return values speak for the local work, not for the message.
 */
#include "core/cascade_pciv_preview.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/cascade_master.h"
#include "core/cascade_pciv.h"
#include "core/cascade_pciv_msgs.h"
#include "platform/mpi_vpss.h"
#include "core/dsp_init_para.h"
#include "core/mem_config.h"
#include "core/module_pool.h"
#include "core/pciv_msg.h"
#include "platform/mpi_pciv.h"
#include "platform/mpi_sys.h"
#include "vin/vi_preview.h"
#include "vin/vin_start.h"

namespace {

constexpr uint32_t kPreviewBufs = 4;
// Keeps the buffer size within 32 bits: 4096 * 4096 * 3 is 50331648 before it is halved.
constexpr uint32_t kMaxPicSide = 4096;
constexpr int32_t kLinkWaitMs = 2000;
constexpr uint32_t kPreviewVpssPool = 0;

constexpr MPP_CHN_S PcivChn(uint32_t c) { return {HI_ID_PCIV, 0, static_cast<HI_S32>(c)}; }

// The link id of the further chip that captures `chan`; -1 when it is none of ours.
int32_t TargetOfChan(const char* func, uint32_t chan) {
  if (chan >= kViParamCnt) {
    printf("%s: channel %u out of range\n", func, chan);
    return -1;
  }
  const uint32_t owner = viParam[chan].ownerChip;
  // Owner 0 is position 0 itself, which needs no PCIV channel for its own inputs. Further chips
  // count from 1 while the id list counts from 0, so owner 1 is ids[0].
  if (owner == 0 || owner > static_cast<uint32_t>(g_RemoteChips.count)) {
    printf("%s: channel %u is captured by position %u, which is no further chip of ours\n", func, chan, owner);
    return -1;
  }
  return g_RemoteChips.ids[owner - 1];
}

bool PcivChnOk(const char* func, uint32_t pcivChn) {
  if (pcivChn < static_cast<uint32_t>(PCIV_MAX_CHN_NUM)) return true;
  printf("%s: PCIV channel %u out of range\n", func, pcivChn);
  return false;
}

int32_t SendToChip(int32_t target, uint32_t type, const void* body, uint32_t len, uint32_t wait) {
  // The message has room for the largest body, so it is kept on the heap instead of the stack.
  // `len` is not checked here: callers pass fixed bodies, the largest being the 164-byte preview
  // create.
  auto msg = std::make_unique<PcivMsg>();
  msg->head = {static_cast<uint32_t>(target), type, len, 0};
  std::memcpy(msg->body, body, len);
  return SendMsgToSlave(msg.get(), PCIV_MSGPORT_CMD, wait, kLinkWaitMs);
}

// Buffers and channel of a PCIV channel that receives `chan`'s pictures here.
int32_t MakePcivChn(uint32_t pcivChn, uint32_t chan, uint32_t width, uint32_t height, int32_t target,
                    PCIV_ATTR_S* attr) {
  SetMemConfig(HI_ID_PCIV, pcivChn);
  const DspInitPara* d = g_pDspInitPara;
  // Standard 2 has 576 lines and any other is taken as 480. With standard 2, a 704x480 picture is
  // below full height and gets field 2; with another standard it gets field 3. A viType from 20 to
  // 48 overrides both with 4.
  const uint32_t minHeight = viParam[chan].vs != 2 ? 480 : 576;
  uint32_t field = height < minHeight || width < 704 ? 2 : 3;
  if (d && d->viType >= 20 && d->viType <= 48) field = 4;
  *attr = {};
  attr->u32Width = width;
  attr->u32Height = height;
  // Every plane uses the picture width as its stride, with no padding, which is what the block
  // size below counts on.
  for (HI_U32& s : attr->u32Stride) s = width;
  attr->u32Field = field;
  attr->enPixelFormat = 19;
  attr->u32Count = kPreviewBufs;
  // One and a half bytes per pixel, as in 4:2:0 pictures: 704 * 576 * 3 / 2 = 608256.
  attr->u32BlkSize = width * height * 3 / 2;
  attr->s32RemoteChip = target;
  attr->s32RemotePcivChn = static_cast<HI_S32>(pcivChn);
  // Allocated before the channel is created because the attributes must already hold the buffer
  // addresses. `attr` points into the message body of the caller, so the further chip is given the
  // same addresses.
  HI_S32 r = HI_MPI_PCIV_Malloc(attr->u32BlkSize, kPreviewBufs, attr->u32PhyAddr);
  if (r != HI_SUCCESS) {
    printf("pciv malloc err, size:%d, count:%d, s32Ret = 0x%x\n", attr->u32BlkSize, kPreviewBufs, r);
    return r;
  }
  r = HI_MPI_PCIV_Create(static_cast<PCIV_CHN>(pcivChn), attr);
  if (r != HI_SUCCESS) {
    printf("pciv chn %d create failed s32Ret = 0x%x\n", pcivChn, r);
    HI_MPI_PCIV_Free(kPreviewBufs, attr->u32PhyAddr);  // nothing else would give them back
    return r;
  }
  return 0;
}

bool SizeOk(const char* func, uint32_t width, uint32_t height) {
  if (width && height && width <= kMaxPicSide && height <= kMaxPicSide) return true;
  printf("%s: picture %u x %u refused\n", func, width, height);
  return false;
}

// Stops a PCIV channel, gives back its buffers and destroys it.
int32_t TearDownPcivChn(uint32_t pcivChn) {
  int32_t result = 0;
  HI_S32 r = HI_MPI_PCIV_Stop(static_cast<PCIV_CHN>(pcivChn));
  if (r != HI_SUCCESS) {
    printf("HI_MPI_PCIV_Stop pcivChn = %d, error = %d\n", pcivChn, r);
    result = r;
  }
  // The buffer addresses are not stored anywhere in this code, so they are read back from the
  // channel. That has to happen before the destroy; if it fails, the function returns without
  // freeing or destroying.
  PCIV_ATTR_S attr{};
  r = HI_MPI_PCIV_GetAttr(static_cast<PCIV_CHN>(pcivChn), &attr);
  if (r != HI_SUCCESS) {
    printf("HI_MPI_PCIV_GetAttr pcivChn = %d, error = %d\n", pcivChn, r);
    return r;
  }
  // The cap keeps the free within the address array, whatever count the channel reports.
  r = HI_MPI_PCIV_Free(std::min(attr.u32Count, PCIV_MAX_BUF_NUM), attr.u32PhyAddr);
  if (r != HI_SUCCESS) {
    printf("HI_MPI_PCIV_Free u32Count = %d, error = %d\n", attr.u32Count, r);
    result = r;
  }
  r = HI_MPI_PCIV_Destroy(static_cast<PCIV_CHN>(pcivChn));
  if (r != HI_SUCCESS) {
    printf("HI_MPI_PCIV_Stop pcivChn = %d, error = %d\n", pcivChn, r);
    result = r;
  }
  return result;
}

int32_t BindOrSay(uint32_t pcivChn, const MPP_CHN_S& src, const MPP_CHN_S& dst) {
  HI_S32 r = HI_MPI_SYS_Bind(&src, &dst);
  if (r != HI_SUCCESS) {
    printf("FUNC %s LINE %d pciv chn %d bind err. s32Ret=%#x\n", "SetPcivPreview", __LINE__, pcivChn, r);
    printf("src mod:%d dev:%d chn:%d dest mod:%d dev:%d chn:%d\n", src.enModId, src.s32DevId, src.s32ChnId,
           dst.enModId, dst.s32DevId, dst.s32ChnId);
  }
  return r;
}

int32_t UnbindOrSay(uint32_t pcivChn, const MPP_CHN_S& dst, MPP_CHN_S* src) {
  // The caller gets the source as well as the unbind, because UnbindWindow needs it to tell a
  // direct bind from one through a VPSS group.
  HI_S32 r = HI_MPI_SYS_GetBindbyDest(&dst, src);
  if (r != HI_SUCCESS) {
    printf("FUNS:%s line %d, HI_MPI_SYS_GetBindbyDest err!s32Ret=0x%x\n", "StopPcivPreview", __LINE__, r);
    return r;
  }
  r = HI_MPI_SYS_UnBind(src, &dst);
  if (r != HI_SUCCESS) {
    printf("pciv chn %d unbind err. s32Ret=%#x\n", pcivChn, r);
    printf("src mod:%d dev:%d chn:%d dest mod:%d dev:%d chn:%d\n", src->enModId, src->s32DevId, src->s32ChnId,
           dst.enModId, dst.s32DevId, dst.s32ChnId);
  }
  return r;
}

// Undoes what feeds the VO channel `vo` of a PCIV preview: the PCIV channel, or the
// VPSS group in between, which is reset and goes back to its pool.
int32_t UnbindWindow(uint32_t pcivChn, const MPP_CHN_S& vo) {
  MPP_CHN_S src{};
  if (HI_S32 r = UnbindOrSay(pcivChn, vo, &src); r != HI_SUCCESS) return r;
  // When the PCIV channel fed the window directly, the single unbind above was all there was to
  // undo.
  if (src.enModId != HI_ID_VPSS) return 0;
  const MPP_CHN_S grpIn{HI_ID_VPSS, src.s32DevId, 0};
  MPP_CHN_S pciv{};
  // The result is kept, not returned at once, so that the group is reset and goes back to the pool
  // even when its input could not be unbound.
  HI_S32 r = UnbindOrSay(pcivChn, grpIn, &pciv);
  HI_MPI_VPSS_ResetGrp(src.s32DevId);
  if (src.s32DevId >= 0 && src.s32DevId <= 0xFF) PutModulePool(kPreviewVpssPool, static_cast<uint8_t>(src.s32DevId));
  return r;
}

}  // namespace

int32_t CreatePcivPreview(uint32_t pcivChn, uint32_t chan, uint32_t width, uint32_t height, uint32_t wait) {
  const int32_t target = TargetOfChan("CreatePcivPreview", chan);
  if (target < 0 || !PcivChnOk("CreatePcivPreview", pcivChn) || !SizeOk("CreatePcivPreview", width, height))
    return -1;
  PcivPreviewCreateBody b{};
  b.pcivChn = pcivChn;
  // The local channel comes first, since the body needs its buffer addresses. If this fails,
  // nothing has been sent and the further chip has nothing to undo.
  if (int32_t r = MakePcivChn(pcivChn, chan, width, height, target, &b.attr); r != 0) return r;
  SendToChip(target, PCIV_MSG_PREVIEW_CREATE, &b, sizeof(b), wait);
  return 0;
}

// The numbers come in a different order here than in CreatePcivPreview and DestroyPcivPreview,
// which take the PCIV channel first. All are uint32_t, so the compiler does not notice a swap.
int32_t SetPcivPreview(uint32_t chan, uint32_t display, uint32_t voChn, uint32_t pcivChn, uint32_t throughVpss,
                       uint32_t value, uint32_t wait) {
  const int32_t target = TargetOfChan("SetPcivPreview", chan);
  if (target < 0 || !PcivChnOk("SetPcivPreview", pcivChn)) return -1;
  if (display >= kPrevDispCnt || voChn >= kPrevVoChnCnt) {
    printf("SetPcivPreview: display %u or VO channel %u out of range\n", display, voChn);
    return -1;
  }
  // `display` is a screen index and not a VO device; the table behind PreviewScreenOf translates
  // it. StopPcivPreview, in contrast, takes the VO device directly.
  const uint32_t voDev = PreviewScreenOf(display).voDev;
  const MPP_CHN_S vo{HI_ID_VOU, static_cast<HI_S32>(voDev), static_cast<HI_S32>(voChn)};
  if (throughVpss) {
    uint8_t grp = 0;
    // From here until the window is bound, each failure must give the group back, or the pool
    // would run short after repeated attempts.
    if (GetModulePool(kPreviewVpssPool, &grp) != 0) {
      printf("FUNC %s LINE %d GetModulePool error\n", "SetPcivPreview", 630);
      return -1;
    }
    // Port 2 feeds the HD windows, port 4 the CVBS window.
    const MPP_CHN_S in{HI_ID_VPSS, grp, 0}, out{HI_ID_VPSS, grp, voDev > 1 ? 4 : 2};
    if (HI_S32 r = BindOrSay(pcivChn, PcivChn(pcivChn), in); r != HI_SUCCESS) {
      PutModulePool(kPreviewVpssPool, grp);
      return r;
    }
    if (HI_S32 r = BindOrSay(pcivChn, out, vo); r != HI_SUCCESS) {
      // Only the input side is bound at this point, so it is undone by hand; UnbindWindow starts
      // from the window and would find no source there.
      MPP_CHN_S src = PcivChn(pcivChn);
      HI_MPI_SYS_UnBind(&src, &in);
      PutModulePool(kPreviewVpssPool, grp);
      return r;
    }
  } else if (HI_S32 r = BindOrSay(pcivChn, PcivChn(pcivChn), vo); r != HI_SUCCESS) {
    return r;
  }
  // Started before the further chip is told to bind, so the receiver is already running when the
  // first pictures are sent.
  if (HI_S32 r = HI_MPI_PCIV_Start(static_cast<PCIV_CHN>(pcivChn)); r != HI_SUCCESS) {
    printf("FUNC %s LINE %d pciv chn %d start err s32Ret = 0x%x\n", "SetPcivPreview", __LINE__, pcivChn, r);
    UnbindWindow(pcivChn, vo);  // the window is not left bound to a channel that does not run
    return r;
  }
  // The further chip does not see the VO device, only whether it is above 1. For display 0 its
  // PreviewSource then takes port 3 instead of port 2.
  PcivPreviewBindBody b{pcivChn, chan, 0, display, voDev > 1 ? 1u : 0u, value};
  SendToChip(target, PCIV_MSG_PREVIEW_BIND, &b, sizeof(b), wait);
  return 0;
}

int32_t StopPcivPreview(uint32_t chan, uint32_t voDev, uint32_t voChn, uint32_t pcivChn, uint32_t wait) {
  const int32_t target = TargetOfChan("StopPcivPreview", chan);
  if (target < 0 || !PcivChnOk("StopPcivPreview", pcivChn)) return -1;
  const bool high = voDev > 1;
  PcivPreviewUnbindBody b{pcivChn, chan, 0, high ? 2u : 0u, high ? 1u : 0u, 0};
  // Sent before the local stop, so that the source is told to end before its receiver goes away.
  SendToChip(target, PCIV_MSG_SET_PCIV_UNBIND, &b, sizeof(b), wait);
  // A failed stop is only logged; the window must still be unbound so that something else can be
  // shown in it.
  if (HI_S32 r = HI_MPI_PCIV_Stop(static_cast<PCIV_CHN>(pcivChn)); r != HI_SUCCESS)
    printf("HI_MPI_PCIV_Stop pcivChn = %d, error = %d\n", pcivChn, r);
  return UnbindWindow(pcivChn, {HI_ID_VOU, static_cast<HI_S32>(voDev), static_cast<HI_S32>(voChn)});
}

int32_t DestroyPcivPreview(uint32_t pcivChn, uint32_t chan, uint32_t wait) {
  const int32_t target = TargetOfChan("DestroyPcivPreview", chan);
  if (target < 0 || !PcivChnOk("DestroyPcivPreview", pcivChn)) return -1;
  // The body is the bare channel number. The message goes out before the buffers are freed,
  // because the further chip writes into them until it stops.
  SendToChip(target, PCIV_MSG_PCIV_DESTROY, &pcivChn, kPcivChnBodyLen, wait);
  return TearDownPcivChn(pcivChn);
}

int32_t SetVcaRealChan(uint32_t vcaChan, uint32_t chan) {
  VcaPcivRec* rec = VcaPcivOf(vcaChan);
  if (!rec || chan >= kViParamCnt) return -1;
  // DestroyPcivForVca finds the capturing chip through this same field, so it must keep its value
  // while the PCIV channel exists.
  rec->chan = chan;
  rec->chanSet = 1;
  return 0;
}

int32_t CreatePcivForVca(uint32_t pcivChn, uint32_t vcaChan, uint32_t width, uint32_t height, uint32_t wait) {
  VcaPcivRec* rec = VcaPcivOf(vcaChan);
  // `chanSet` separates a record that was given input channel 0 from one that was never set, since
  // both hold 0 in `chan`.
  if (!rec || !rec->chanSet) {
    printf("CreatePcivForVca: analysis channel %u has no input channel\n", vcaChan);
    return -1;
  }
  const uint32_t chan = rec->chan;
  const int32_t target = TargetOfChan("CreatePcivForVca", chan);
  if (target < 0 || !PcivChnOk("CreatePcivForVca", pcivChn) || !SizeOk("CreatePcivForVca", width, height)) return -1;
  PcivVcaCreateBody b{};
  if (int32_t r = MakePcivChn(pcivChn, chan, width, height, target, &b.attr); r != 0) return r;
  printf("--Vcachan:%d  pcivChn:%d  realChan:%d-----\n", vcaChan, pcivChn, chan);
  // Marked only after the local channel stands, so that DestroyPcivForVca never tears down a
  // channel that was not made.
  rec->inUse = 1;
  rec->pcivChn = pcivChn;
  b.pcivChn = pcivChn;
  b.chan = chan;
  b.vcaChan = vcaChan;
  SendToChip(target, PCIV_MSG_ANALYSIS_CREATE, &b, sizeof(b), wait);
  return 0;
}

int32_t DestroyPcivForVca(uint32_t vcaChan, uint32_t wait) {
  VcaPcivRec* rec = VcaPcivOf(vcaChan);
  if (!rec || !rec->inUse) {
    printf("DestroyPcivForVca: analysis channel %u has no PCIV channel\n", vcaChan);
    return -1;
  }
  // When the input no longer belongs to a further chip, this returns with the record still in use
  // and the local channel untouched.
  const int32_t target = TargetOfChan("DestroyPcivForVca", rec->chan);
  if (target < 0) return -1;
  const uint32_t pcivChn = rec->pcivChn;
  SendToChip(target, PCIV_MSG_ANALYSIS_DESTROY, &pcivChn, kPcivChnBodyLen, wait);
  // Only `inUse` is cleared. `chan` and `chanSet` remain, so the same analysis channel can be
  // created again without another SetVcaRealChan.
  rec->inUse = 0;
  return TearDownPcivChn(pcivChn);
}
