// Cascade position 0: the reader of the further chips' upward messages (port 101).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/cascade_master.h"
#include "core/cascade_vi_least.h"
#include "core/data_block.h"
#include "core/dsp_init_para.h"
#include "core/msg_loop.h"
#include "core/osal/osal.h"
#include "core/pciv_msg.h"
#include "core/sys_time.h"
#include "core/wire/le.h"
#include "platform/mpi_sys.h"
#include "vin/vi_preview.h"
#include "vin/video_std.h"
#include "vin/vin_start.h"

namespace {

constexpr uint32_t kAnalyseMotion = 49;
constexpr uint32_t kAnalyseCoaxReply = 63;
constexpr uint32_t kAnalyseVqd = 75;
// A channel word followed by 16 x 88 flag bytes, 1412 in all.
constexpr uint32_t kOsdColorBodyLen = 4 + 16 * 88;
constexpr uint32_t kCoaxReplyLen = 9;

// Has to be called before a handler reads the body. The reader uses one buffer for all messages,
// so a short message could otherwise be completed with bytes of an earlier one.
bool BodyAtLeast(int32_t chipIndex, const PcivMsg* msg, uint32_t need) {
  if (msg->head.MsgLen >= need) return true;
  printf("MasterProPcivMsg: chip %d type %u: body of %u bytes is shorter than %u, dropped\n", chipIndex,
         msg->head.MsgType, msg->head.MsgLen, need);
  return false;
}

// Channel numbers come from the other chip and index viParam and chanStatus, so they are checked
// before use.
bool ChanOk(int32_t chipIndex, const PcivMsg* msg, uint32_t chan) {
  if (chan < kViParamCnt) return true;
  printf("MasterProPcivMsg: chip %d type %u: channel %u out of range, dropped\n", chipIndex, msg->head.MsgType, chan);
  return false;
}

// The header is on the stack and `data` points into the reader's buffer, which the next message
// overwrites, so both are valid only during the sink call.
void ToSink(uint32_t dataType, uint32_t chan, const uint8_t* data, uint32_t len) {
  HostDataCallback sink = g_HostDataCallback;
  if (!sink) return;
  SysTime now{};
  GetSysTime(&now);
  DataBlockHeader h;
  InitDataBlockHeader(&h, len, static_cast<uint16_t>(dataType), static_cast<uint8_t>(chan), 0, 0, &now);
  sink(&h, data, len);
}

// A remote channel whose standard or signal changed gets the input record of its new
// standard and its previews re-made at the new size.
void UpdateRemoteInput(uint32_t chan, const ChanStatusRec& rec) {
  const uint32_t vs = rec.word[chan_status::kInputStd];
  const uint32_t loss = rec.word[chan_status::kSignal] ? 0 : 1;
  // A report that changes neither standard nor signal ends here, which spares the previews a
  // needless rebuild.
  if (vs == viParam[chan].vs && loss == LoadShared(viParam[chan].bLossSig)) return;
  // The standard indexes VideoStdTable below, so it has to be a valid one first.
  if (!IsValidVs(vs)) {
    printf("MasterProPcivMsg: channel %u reports standard %u, which is no standard; record kept\n", chan, vs);
    return;
  }
  StoreShared(viParam[chan].vs, vs);
  StoreShared(viParam[chan].fps, VideoStdTable[vs].fps);
  StoreShared(viParam[chan].bLossSig, loss);
  viParam[chan].width = VideoStdTable[vs].width;
  viParam[chan].height = VideoStdTable[vs].height;
  // Comes last, so that the new size is already in the record when the previews are re-made.
  ReconfigPcivPreview(chan);
}

// The body is first channel, last channel, then one record per channel. For channels 4 to 7 it
// needs 8 bytes plus four records, and channel 6 is found two records after the start.
void ChanStatusMsg(int32_t chipIndex, const PcivMsg* msg) {
  if (!BodyAtLeast(chipIndex, msg, 8)) return;
  const uint32_t first = wire::RdLe32(msg->body), last = wire::RdLe32(msg->body + 4);
  // Checking the order first means that only `last` needs the range test, and that last - first +
  // 1 cannot wrap.
  if (first > last || !ChanOk(chipIndex, msg, last)) {
    printf("MasterProPcivMsg: chip %d channel status %u to %u out of range, dropped\n", chipIndex, first, last);
    return;
  }
  if (!BodyAtLeast(chipIndex, msg, 8 + (last - first + 1) * sizeof(ChanStatusRec))) return;
  for (uint32_t c = first; c <= last; ++c) {
    ChanStatusRec rec;
    std::memcpy(&rec, msg->body + 8 + (c - first) * sizeof(ChanStatusRec), sizeof(rec));
    // The raw record is stored even if its standard is then rejected and viParam stays unchanged.
    g_pDspInitPara->chanStatus[c] = rec;
    UpdateRemoteInput(c, rec);
  }
}

// The answer goes back as an acknowledgement with the 64-bit PTS in 8 bytes. If the PTS cannot be
// read, no answer is sent.
void PtsRequest(int32_t chipIndex) {
  HI_U64 pts = 0;
  if (HI_S32 r = HI_MPI_SYS_GetCurPts(&pts); r != HI_SUCCESS) {
    printf("HI_MPI_SYS_GetCurPts failed 0x%x\n", r);
    return;
  }
  auto reply = std::make_unique<PcivMsg>();
  const int32_t target = g_RemoteChips.ids[chipIndex];
  reply->head = {static_cast<uint32_t>(target), PCIV_MSG_ACK, 8, 0};
  wire::WrLe64(reply->body, pts);
  if (PCIV_SendMsg(target, PCIV_MSGPORT_REPORT, reply.get()) != 0) printf("send PCIV_MSG_GET_PTS to master chip err\n");
}

void VqdResult(int32_t chipIndex, const PcivMsg* msg) {
  if (!BodyAtLeast(chipIndex, msg, 8)) return;
  const uint32_t chan = wire::RdLe32(msg->body);
  // A non-zero second word means there is no result to pass on, and the message is dropped without
  // a log line.
  if (wire::RdLe32(msg->body + 4) != 0 || !ChanOk(chipIndex, msg, chan)) return;
  uint32_t score[4] = {};
  // Score i needs 12 + 4 * i bytes of body: a body of 16 bytes gives two scores, and the other two
  // are logged as 0.
  for (uint32_t i = 0; i < 4 && 12 + 4 * i <= msg->head.MsgLen; ++i) score[i] = wire::RdLe32(msg->body + 8 + 4 * i);
  printf("vqd score chan:%d viDev=%d viChn=%d score %d %d %d %d\n", chan, viParam[chan].ViDev,
         viParam[chan].ViChn, score[0], score[1], score[2], score[3]);
  ToSink(kAnalyseVqd, chan, msg->body + 8, msg->head.MsgLen - 8);
}

}  // namespace

// The body's length is checked before its channel is read, which is why BodyAtLeast stands first
// in each condition. Unknown types are ignored.
void MasterHandleSlaveMsg(int32_t chipIndex, const PcivMsg* msg) {
  if (chipIndex < 0 || chipIndex >= g_RemoteChips.count || !g_pDspInitPara) return;
  switch (msg->head.MsgType) {
    case PCIV_MSG_CHAN_STATUS:
      ChanStatusMsg(chipIndex, msg);
      break;
    case PCIV_MSG_MD_RESULT:
      if (BodyAtLeast(chipIndex, msg, 4) && ChanOk(chipIndex, msg, wire::RdLe32(msg->body)))
        ToSink(kAnalyseMotion, wire::RdLe32(msg->body), msg->body + 4, msg->head.MsgLen - 4);
      break;
    case PCIV_MSG_OSD_COLOR:
      if (BodyAtLeast(chipIndex, msg, kOsdColorBodyLen) && ChanOk(chipIndex, msg, wire::RdLe32(msg->body))) {
        const uint32_t chan = wire::RdLe32(msg->body);
        // The lines are drawn again only when the setter returns true.
        if (SetOsdAutoColorFromFlags(chan, msg->body + 4)) RenderOsdLines(chan);
      }
      break;
    case PCIV_MSG_GET_PTS:
      PtsRequest(chipIndex);
      break;
    case PCIV_MSG_VQD_RESULT:
      VqdResult(chipIndex, msg);
      break;
    case PCIV_MSG_COAX_REPLY:
      // Unlike the motion result, the channel byte stays in the data here, and a longer body is
      // cut to nine bytes.
      if (BodyAtLeast(chipIndex, msg, kCoaxReplyLen) && ChanOk(chipIndex, msg, msg->body[0]))
        ToSink(kAnalyseCoaxReply, msg->body[0], msg->body, kCoaxReplyLen);
      break;
    case PCIV_MSG_BOARD_BUILD:
      if (BodyAtLeast(chipIndex, msg, 4)) g_pDspInitPara->reserved[reserved_word::kAdBuild] = wire::RdLe32(msg->body);
      break;
    case PCIV_MSG_COAX_ABILITY:
      if (BodyAtLeast(chipIndex, msg, 2) && ChanOk(chipIndex, msg, msg->body[0])) {
        uint32_t& mask = g_pDspInitPara->reserved[reserved_word::kCoaxMask];
        const uint32_t bit = 1u << msg->body[0];
        // One bit per channel: channel 3 sets or clears the value 8 and leaves the other bits
        // alone. Any second byte but 1 clears it.
        mask = msg->body[1] == 1 ? (mask | bit) : (mask & ~bit);
      }
      break;
    default:
      break;
  }
}

void* tskMasterProcessPcivMsg(void*) {
  while (!IsDspReady()) usleep(5000);
  SetThreadName("MasterProPcivMsg", 0);
  auto msg = std::make_unique<PcivMsg>();
  for (;;) {
    bool any = false;
    // Each pass takes at most one message per chip, so a busy chip cannot hold up the others. The
    // thread sleeps 10 ms only after a pass in which no chip had anything.
    for (int32_t k = 0; k < g_RemoteChips.count; ++k) {
      if (PCIV_ReadMsg(g_RemoteChips.ids[k], PCIV_MSGPORT_REPORT, msg.get()) != 0) continue;
      any = true;
      // The handler gets the list index k, while the read above uses the chip id.
      MasterHandleSlaveMsg(k, msg.get());
    }
    if (!any) usleep(10 * 1000);
  }
  return nullptr;
}
