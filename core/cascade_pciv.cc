/*
 * Carries out, on a further chip, the PCIV channel orders that position 0 sends over the link.
 * HandleCascadePcivMsg picks a handler by message type; the handler copies the body out and checks
 * its indices before it calls the PCIV, VPSS and bind functions. A preview takes two messages,
 * create and then bind with start, and is taken down by unbind and then destroy; it is fed by VPSS
 * groups already recorded in viParam. An analysis channel is made by one message and gets a VPSS
 * group of its own, fed from the VI channel and noted in g_vcaPciv.
 */
#include "core/cascade_pciv.h"

#include <cstdio>
#include <cstring>

#include "core/cascade_chan_map.h"
#include "core/cascade_pciv_msgs.h"
#include "core/cascade_vi_least.h"
#include "platform/mpi_vpss.h"
#include "vin/vpss_grp.h"
#include "core/mem_config.h"
#include "core/module_pool.h"
#include "core/msg_loop.h"
#include "platform/mpi_pciv.h"
#include "platform/mpi_sys.h"
#include "vin/vin_start.h"
#include "vin/vpss_double.h"

namespace {

VcaPcivRec g_vcaPciv[kVcaPcivChanMax];

constexpr MPP_CHN_S PcivDest(uint32_t pcivChn) { return {HI_ID_PCIV, 0, static_cast<HI_S32>(pcivChn)}; }
// A VPSS end point carries the group in the device field and the port in the channel field.
// VcaDestroy relies on this when it reads the group back from s32DevId.
constexpr MPP_CHN_S VpssPort(uint32_t grp, int32_t port) { return {HI_ID_VPSS, static_cast<HI_S32>(grp), port}; }

// Reads a fixed-size body; false (with a log line) when the message is too short.
template <class T>
bool TakeBody(const PcivMsg* msg, T* out) {
  // A longer body is accepted and only its first sizeof(T) bytes are used. Copying into a local
  // also avoids reading the fields through a cast of the raw bytes.
  if (msg->head.MsgLen < sizeof(T)) {
    printf("link msg type %u: body of %u bytes is shorter than %zu, dropped\n", msg->head.MsgType, msg->head.MsgLen,
           sizeof(T));
    return false;
  }
  std::memcpy(out, msg->body, sizeof(T));
  return true;
}

bool PcivChnOk(uint32_t msgType, uint32_t pcivChn) {
  if (pcivChn < static_cast<uint32_t>(PCIV_MAX_CHN_NUM)) return true;
  printf("link msg type %u: PCIV channel %u out of range, dropped\n", msgType, pcivChn);
  return false;
}

bool InputChanOk(uint32_t msgType, uint32_t chan) {
  // The handlers index viParam with this number, so the check must come before any use of the
  // entry.
  if (chan < kViParamCnt) return true;
  printf("link msg type %u: input channel %u out of range, dropped\n", msgType, chan);
  return false;
}

bool DisplayOk(uint32_t msgType, uint32_t display) {
  if (display < kViDispCnt) return true;
  printf("link msg type %u: display %u out of range, dropped\n", msgType, display);
  return false;
}

bool AttrOk(uint32_t msgType, const PCIV_ATTR_S& a) {
  // The count says how many entries of the fixed address array in the attributes are in use, so
  // exactly PCIV_MAX_BUF_NUM is still allowed.
  if (a.u32Count <= PCIV_MAX_BUF_NUM) return true;
  printf("link msg type %u: %u PCIV buffers are more than %u, dropped\n", msgType, a.u32Count, PCIV_MAX_BUF_NUM);
  return false;
}

int32_t CreatePcivChn(uint32_t pcivChn, const PCIV_ATTR_S& attr) {
  SetMemConfig(HI_ID_PCIV, pcivChn);
  HI_S32 r = HI_MPI_PCIV_Create(static_cast<PCIV_CHN>(pcivChn), &attr);
  if (r != HI_SUCCESS) {
    printf("HI_MPI_PCIV_Create Failed, PcivChn = %d s32Ret=0x%x\n", pcivChn, r);
    return -1;
  }
  return 0;
}

int32_t StopPcivChn(uint32_t pcivChn) {
  HI_S32 r = HI_MPI_PCIV_Stop(static_cast<PCIV_CHN>(pcivChn));
  if (r != HI_SUCCESS) {
    printf("HI_MPI_PCIV_Stop pcivChn = %d, error = %d\n", pcivChn, r);
    return -1;
  }
  return 0;
}

// Undoes whatever feeds `dest`; `src` (optional) gets it.
int32_t UnbindDest(const char* func, const MPP_CHN_S& dest, MPP_CHN_S* src, uint32_t pcivChn) {
  // Unbinding needs both ends, but the messages name only the PCIV channel, so the source is
  // looked up from the destination. `src` is written only after the unbind has succeeded.
  MPP_CHN_S s{};
  HI_S32 r = HI_MPI_SYS_GetBindbyDest(&dest, &s);
  if (r != HI_SUCCESS) {
    printf("%sHI_MPI_SYS_GetBindbyDest err!s32Ret=0x%x\n", func, r);
    return -1;
  }
  r = HI_MPI_SYS_UnBind(&s, &dest);
  if (r != HI_SUCCESS) {
    printf("pciv chn %d unbind err. s32Ret=%#x\n", pcivChn, r);
    return -1;
  }
  if (src) *src = s;
  return 0;
}

int32_t PreviewCreate(const PcivMsg* msg) {
  PcivPreviewCreateBody b;
  if (!TakeBody(msg, &b) || !PcivChnOk(msg->head.MsgType, b.pcivChn) || !AttrOk(msg->head.MsgType, b.attr))
    return -1;
  return CreatePcivChn(b.pcivChn, b.attr);
}

// The VPSS output that feeds a preview PCIV channel.
MPP_CHN_S PreviewSource(const PcivPreviewBindBody& b, const ViParam& vi, const PCIV_ATTR_S& attr) {
  // A display other than 0 is always fed by the main group; only the port varies. The condition is
  // (bDoubleVpss || bUseVideoCascade), then 4 or 3.
  if (b.display != 0) return VpssPort(vi.mainVpssGrp, vi.bDoubleVpss || bUseVideoCascade ? 4 : 3);
  uint32_t grp = vi.mainVpssGrp;
  uint64_t pcivArea = static_cast<uint64_t>(attr.u32Width) * attr.u32Height;
  // The second group serves pictures of at most a quarter of the input area. With a 1920x1080
  // input (2073600), a 704x576 channel gives 4 * 405504 = 1622016 and uses it; 960x540 gives
  // exactly 2073600 and uses it too. The products are 64-bit so that they cannot wrap.
  if (vi.bDoubleVpss && static_cast<uint64_t>(vi.width) * vi.height >= 4 * pcivArea) grp = vi.secondVpssGrp;
  return VpssPort(grp, b.voHigh ? 3 : 2);
}

int32_t PreviewBind(const PcivMsg* msg) {
  PcivPreviewBindBody b;
  if (!TakeBody(msg, &b) || !PcivChnOk(msg->head.MsgType, b.pcivChn) || !InputChanOk(msg->head.MsgType, b.chan) ||
      !DisplayOk(msg->head.MsgType, b.display))
    return -1;
  // The size of the channel decides which VPSS group feeds it, so the attributes are read first.
  // This is also where a bind for a channel that was not created is expected to fail.
  PCIV_ATTR_S attr{};
  HI_S32 r = HI_MPI_PCIV_GetAttr(static_cast<PCIV_CHN>(b.pcivChn), &attr);
  if (r != HI_SUCCESS) {
    printf("HI_MPI_PCIV_GetAttr pciv chan %d err. s32Ret=%#x\n", b.pcivChn, r);
    return -1;
  }
  ViParam& vi = viParam[b.chan];
  MPP_CHN_S src = PreviewSource(b, vi, attr);
  MPP_CHN_S dest = PcivDest(b.pcivChn);
  r = HI_MPI_SYS_Bind(&src, &dest);
  if (r != HI_SUCCESS) {
    printf("pciv chan %d bind err. s32Ret=%#x\n", b.pcivChn, r);
    return -1;
  }
  // Recorded once the bind stands, so the record never names a path that is not there.
  const uint32_t before = vi.pcivChn[b.display];
  vi.pcivChn[b.display] = b.pcivChn;
  // Called after the record has changed, and called again below when the record is restored, so
  // that the double VPSS set-up follows the record both times.
  if (vi.bDoubleVpss) ReconfigDoubleVpss(b.chan);
  r = HI_MPI_PCIV_Start(static_cast<PCIV_CHN>(b.pcivChn));
  if (r != HI_SUCCESS) {
    printf("HI_MPI_PCIV_Start Failed, PcivChn = %d, s32Ret = %x\n", b.pcivChn, r);
    // A channel that does not run keeps neither its bind nor its place in the record,
    // so the host's retry binds afresh.
    HI_MPI_SYS_UnBind(&src, &dest);
    vi.pcivChn[b.display] = before;
    if (vi.bDoubleVpss) ReconfigDoubleVpss(b.chan);
    return -1;
  }
  return 0;
}

int32_t PreviewUnbind(const PcivMsg* msg) {
  PcivPreviewUnbindBody b;
  if (!TakeBody(msg, &b) || !PcivChnOk(msg->head.MsgType, b.pcivChn) || !InputChanOk(msg->head.MsgType, b.chan) ||
      !DisplayOk(msg->head.MsgType, b.display))
    return -1;
  // The channel is stopped before its source is taken away. If either step fails, the function
  // returns with viParam untouched, so the record still names the channel and the host can send
  // the message again.
  if (StopPcivChn(b.pcivChn) != 0) return -1;
  if (UnbindDest("<PCIV_MSG_SET_PCIV_UNBIND>", PcivDest(b.pcivChn), nullptr, b.pcivChn) != 0) return -1;
  ViParam& vi = viParam[b.chan];
  if (b.display == 0) vi.dispPathState[0] = 2;
  vi.pcivChn[b.display] = 0;
  if (vi.bDoubleVpss) {
    printf("-- goto ReconfigDoubleVpss in func %s line %d chan=%d\n", "tskSlaveProcessPcivMsg", __LINE__, b.chan);
    ReconfigDoubleVpss(b.chan);
  }
  return 0;
}

int32_t PcivDestroy(const PcivMsg* msg) {
  uint32_t pcivChn = 0;
  if (!TakeBody(msg, &pcivChn) || !PcivChnOk(msg->head.MsgType, pcivChn)) return -1;
  // The usual unbind has already stopped the channel, yet it is stopped here again for a destroy
  // that arrives without one. A failed stop does not prevent the destroy; it only makes the result
  // -1.
  int32_t result = StopPcivChn(pcivChn);
  HI_S32 r = HI_MPI_PCIV_Destroy(static_cast<PCIV_CHN>(pcivChn));
  if (r != HI_SUCCESS) {
    printf("HI_MPI_PCIV_Stop pcivChn = %d, error = %d\n", pcivChn, r);
    result = -1;
  }
  return result;
}

// Takes back what a failed analysis set-up had made (the group, when it was
// created, with the VI bind), so that the host may try again.
void UndoVcaCreate(uint32_t pcivChn, int32_t grp, bool grpCreated, const MPP_CHN_S* viBound) {
  // The arguments tell how far the set-up got. `grp` is -1 when no number was taken; `grpCreated`
  // is false when a number was taken but InitVpss did not succeed; `viBound` is null when the VI
  // bind failed. Steps are undone in reverse: bind, group, group number, and the PCIV channel
  // last.
  if (grpCreated) {
    if (viBound) {
      MPP_CHN_S grpIn = VpssPort(static_cast<uint32_t>(grp), 0);
      HI_MPI_SYS_UnBind(viBound, &grpIn);
    }
    HI_MPI_VPSS_StopGrp(grp);
    HI_MPI_VPSS_DestroyGrp(grp);
  }
  if (grp >= 0) DeQueModuleChan(kPoolModVpss, static_cast<uint32_t>(grp));
  HI_MPI_PCIV_Destroy(static_cast<PCIV_CHN>(pcivChn));
}

int32_t VcaCreate(const PcivMsg* msg) {
  PcivVcaCreateBody b;
  if (!TakeBody(msg, &b) || !PcivChnOk(msg->head.MsgType, b.pcivChn) || !InputChanOk(msg->head.MsgType, b.chan) ||
      !AttrOk(msg->head.MsgType, b.attr))
    return -1;
  VcaPcivRec* rec = VcaPcivOf(b.vcaChan);
  if (!rec) {
    printf("link msg type %u: analysis channel %u out of range, dropped\n", msg->head.MsgType, b.vcaChan);
    return -1;
  }
  // Writing over a live record would lose the PCIV channel and group it names, so a second create
  // is refused before anything is made.
  if (rec->inUse) {
    printf("link msg type %u: analysis channel %u already has PCIV channel %u, refused\n", msg->head.MsgType,
           b.vcaChan, rec->pcivChn);
    return -1;
  }
  if (CreatePcivChn(b.pcivChn, b.attr) != 0) return -1;
  uint32_t grp = 0;
  // Each analysis channel asks for one fixed group number: channel 3 gets 100 + 3 = 103. From here
  // on, every failure up to the second bind goes through UndoVcaCreate.
  if (int32_t r = QueModuleChanWithGivenNum(kPoolModVpss, kVcaVpssGrpBase + b.vcaChan, &grp); r != 0) {
    printf("Func: %s, line %d, QueModuleChanWithGivenNum failed s32Ret = %x\n", "tskSlaveProcessPcivMsg", 1943, r);
    UndoVcaCreate(b.pcivChn, -1, false, nullptr);
    return -1;
  }
  if (int32_t r = SetMemConfig(HI_ID_VPSS, grp); r != 0) {
    printf("%s(%d):failed with %#x!\n", "tskSlaveProcessPcivMsg", 1950, r);
    UndoVcaCreate(b.pcivChn, static_cast<int32_t>(grp), false, nullptr);
    return -1;
  }
  const ViParam& vi = viParam[b.chan];
  // While the input has no known size yet (0), the size of the PCIV picture stands in for it,
  // separately for width and height.
  VpssGrpCfg cfg = VpssDefaultCfg(kVcaVpssPort, kVcaVpssPort, vi.width ? vi.width : b.attr.u32Width,
                                  vi.height ? vi.height : b.attr.u32Height);
  if (int32_t r = InitVpss(grp, &cfg); r != 0) {
    printf("%s(%d):failed with %#x!\n", "tskSlaveProcessPcivMsg", 1958, r);
    UndoVcaCreate(b.pcivChn, static_cast<int32_t>(grp), false, nullptr);
    return -1;
  }
  // The pictures run from the VI channel into the group, out of its port kVcaVpssPort and into the
  // PCIV channel. The input side is bound first, which is why a failure of the second bind passes
  // viSrc to the undo.
  MPP_CHN_S viSrc{HI_ID_VIU, static_cast<HI_S32>(vi.ViDev), static_cast<HI_S32>(vi.ViChn)};
  MPP_CHN_S grpIn = VpssPort(grp, 0);
  HI_S32 r = HI_MPI_SYS_Bind(&viSrc, &grpIn);
  if (r != HI_SUCCESS) {
    printf("vi chan %d bind err. s32Ret=%#x\n", b.chan, r);
    UndoVcaCreate(b.pcivChn, static_cast<int32_t>(grp), true, nullptr);
    return -1;
  }
  MPP_CHN_S grpOut = VpssPort(grp, kVcaVpssPort);
  MPP_CHN_S dest = PcivDest(b.pcivChn);
  r = HI_MPI_SYS_Bind(&grpOut, &dest);
  if (r != HI_SUCCESS) {
    printf("pciv chan %d bind err. s32Ret=%#x\n", b.pcivChn, r);
    UndoVcaCreate(b.pcivChn, static_cast<int32_t>(grp), true, &viSrc);
    return -1;
  }
  *rec = {1, b.pcivChn, grp, b.chan, 1};
  r = HI_MPI_PCIV_Start(static_cast<PCIV_CHN>(b.pcivChn));
  if (r != HI_SUCCESS) {
    printf("HI_MPI_PCIV_Start Failed, PcivChn = %d, s32Ret = %x\n", b.pcivChn, r);
    return -1;
  }
  return 0;
}

int32_t VcaDestroy(const PcivMsg* msg) {
  uint32_t pcivChn = 0;
  if (!TakeBody(msg, &pcivChn) || !PcivChnOk(msg->head.MsgType, pcivChn)) return -1;
  int32_t result = StopPcivChn(pcivChn);
  MPP_CHN_S grpOut{};
  // The message names only the PCIV channel, so the group is found as the source bound to it.
  // Removing this bind is also what yields the group number for the steps below.
  if (UnbindDest("", PcivDest(pcivChn), &grpOut, pcivChn) != 0) {
    result = -1;
  } else if (grpOut.enModId == HI_ID_VPSS) {
    const uint32_t grp = static_cast<uint32_t>(grpOut.s32DevId);
    if (UnbindDest("", VpssPort(grp, 0), nullptr, pcivChn) != 0) result = -1;
    HI_S32 r = HI_MPI_VPSS_StopGrp(static_cast<HI_S32>(grp));
    // The group is destroyed only if it stopped, and its number is given back only if it was
    // destroyed, so a number still in use is not handed out again.
    if (r == HI_SUCCESS) r = HI_MPI_VPSS_DestroyGrp(static_cast<HI_S32>(grp));
    if (r != HI_SUCCESS) {
      printf("pciv chn %d unbind err. s32Ret=%#x\n", pcivChn, r);
      result = -1;
    } else {
      DeQueModuleChan(kPoolModVpss, grp);
    }
  }
  // Searched by PCIV channel because the message carries no analysis channel. Clearing inUse lets
  // VcaCreate accept that analysis channel again.
  for (VcaPcivRec& rec : g_vcaPciv)
    if (rec.inUse && rec.pcivChn == pcivChn) rec = {};
  HI_S32 r = HI_MPI_PCIV_Destroy(static_cast<PCIV_CHN>(pcivChn));
  if (r != HI_SUCCESS) {
    printf("HI_MPI_PCIV_Stop pcivChn = %d, error = %d\n", pcivChn, r);
    result = -1;
  }
  return result;
}

}  // namespace

// The pointer leads into the static table, so it stays valid and changes made through it are seen
// by later callers. Callers must test for null.
VcaPcivRec* VcaPcivOf(uint32_t vcaChan) { return vcaChan < kVcaPcivChanMax ? &g_vcaPciv[vcaChan] : nullptr; }

int32_t HandleCascadePcivMsg(const PcivMsg* msg) {
  int32_t r = -1;
  bool alwaysAck = false;
  switch (msg->head.MsgType) {
    case PCIV_MSG_PREVIEW_CREATE:
      r = PreviewCreate(msg);
      break;
    case PCIV_MSG_PREVIEW_BIND:
      r = PreviewBind(msg);
      break;
    case PCIV_MSG_SET_PCIV_UNBIND:
      r = PreviewUnbind(msg);
      break;
    case PCIV_MSG_PCIV_DESTROY:
      r = PcivDestroy(msg);
      alwaysAck = true;
      break;
    case PCIV_MSG_ANALYSIS_CREATE:
      r = VcaCreate(msg);
      break;
    case PCIV_MSG_ANALYSIS_DESTROY:
      r = VcaDestroy(msg);
      break;
    // An unknown type returns at once and is never acknowledged, even when the sender asked for
    // it.
    default:
      return -1;
  }
  // A non-zero RetVal in the head is the request for an acknowledgement. For a destroy it is sent
  // even when the body was too short or the channel number was refused.
  if (msg->head.RetVal && (r == 0 || alwaysAck)) SendAckToMaster();
  return r;
}
