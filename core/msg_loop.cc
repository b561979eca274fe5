/*
 * Runs a further chip's side of the link to the host. InitPciv connects the ports and starts the
 * thread, which reads one message at a time and gives it to MsgLoopHandle; that picks the handler
 * by type. Commands and the parameter block arrive in pieces and are gathered in MsgLoopState,
 * which belongs to the loop's thread alone and so needs no lock. The parameter block must be
 * complete and the system started before commands are run; until then they are acknowledged and
 * dropped. Handlers acknowledge on the paths that refuse a message too, so a host that asked for
 * an answer is not left waiting.
 */
#include "core/msg_loop.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "core/cascade_master.h"
#include "core/cascade_pciv.h"
#include "core/dispatcher.h"
#include "core/dsp_init_para.h"
#include "core/host_cmd.h"
#include "core/host_cmd_table.h"
#include "core/init_dsp.h"
#include "core/init_para_unpack.h"
#include "core/osal/osal.h"
#include "core/pciv_msg.h"
#include "core/pciv_sender.h"
#include "core/task_status.h"
#include "platform/clock.h"
#include "platform/mpi_sys.h"
#include "venc/relay_flags.h"

namespace {

int g_pcivInited = 0;  // once-guard of InitPciv

// Fixed body sizes of the link control messages; shorter bodies are refused.
constexpr uint32_t kVideoStdBodyLen = 4;

// MsgLen is what the sender claims; a handler that reads fixed fields checks it here first,
// because body bytes past it do not belong to the message.
bool BodyAtLeast(const PcivMsg* msg, uint32_t need) {
  if (msg->head.MsgLen >= need) return true;
  printf("link msg type %u: body of %u bytes is shorter than %u, dropped\n", msg->head.MsgType, msg->head.MsgLen,
         need);
  return false;
}

void AckIfAsked(const PcivMsg* msg) {
  if (msg->head.RetVal) SendAckToMaster();
}

// Held bytes of a command that can no longer complete are dropped with a line.
void DropHeldCmd(MsgLoopState* st, const char* why) {
  if (st->cmdCount == 0) return;
  printf("host cmd %u chan %u: %u bytes held dropped (%s), assembly starts afresh\n", st->cmdCode, st->cmdChan,
         st->cmdCount, why);
  // Zeroing the count is enough: cmdCode and cmdChan are compared only while bytes are held.
  st->cmdCount = 0;
}

// Adds one piece to the held command and runs the command once enough bytes are there. A piece is
// 12 bytes of code, channel and parameter, then data. Command 125 needs 5904 bytes: a piece with
// 4052 is held, the next with 1852 completes it.
void HostCmdPiece(MsgLoopState* st, PcivMsg* msg) {
  if (!BodyAtLeast(msg, kHostCmdPieceHead)) {
    DropHeldCmd(st, "a piece without its head came");
    AckIfAsked(msg);
    return;
  }
  uint32_t code = wire::RdLe32(msg->body);
  uint32_t chan = wire::RdLe32(msg->body + 4);
  uint32_t param = wire::RdLe32(msg->body + 8);
  // Cannot wrap, since a body shorter than the head was refused above.
  uint32_t dataLen = msg->head.MsgLen - kHostCmdPieceHead;
  // Pieces of one command carry its code and channel; another command's piece means
  // the held one will never be finished.
  if (st->cmdCount && (code != st->cmdCode || chan != st->cmdChan)) DropHeldCmd(st, "a piece of another command came");
  // cmdCount never exceeds the buffer length, so the subtraction cannot wrap. A piece that does
  // not fit ends the whole command, held bytes included.
  if (dataLen > kCmdAssemblyBufLen - st->cmdCount) {
    printf("host cmd %u: %u bytes do not fit the assembly buffer (%u held), command dropped\n", code, dataLen,
           st->cmdCount);
    st->cmdCount = 0;
    AckIfAsked(msg);
    return;
  }
  std::memcpy(st->cmdBuf.get() + st->cmdCount, msg->body + kHostCmdPieceHead, dataLen);
  st->cmdCount += dataLen;
  st->cmdCode = code;
  st->cmdChan = chan;
  const HostCmdEntry* e = HostCmdLookup(code);
  // An unknown code needs 0 bytes, so it goes on at once and the dispatcher gets to refuse it.
  uint32_t need = e ? HostCmdReqSize(*e) : 0;
  if (st->cmdCount < need) {
    // Every piece but a command's last is full, so a short one that still leaves the
    // command incomplete can be followed by nothing that completes it.
    if (dataLen < kHostCmdPieceMaxData) {
      printf("host cmd %u chan %u: piece of %u bytes leaves %u of the %u bytes the command needs\n", code, chan,
             dataLen, st->cmdCount, need);
      DropHeldCmd(st, "short piece");
    }
    AckIfAsked(msg);
    return;
  }
  if (IsDspReady()) {
    // The parameter is that of the last piece. The dispatcher is not told how many bytes were
    // gathered; what it can count on is the request size from the table.
    st->dispatch(code, chan, &param, st->cmdBuf.get());
  } else {
    printf("host cmd %u chan %u before the system start, result %#x\n", code, chan, HOST_CMD_NOT_READY);
  }
  st->cmdCount = 0;
  // Comes after the handler, so for the last piece the acknowledgement means the command has been
  // dealt with, not just received.
  AckIfAsked(msg);
}

// Gathers the host's parameter block and starts the system when its last byte is in. Pieces carry
// no position, so they are joined purely in order of arrival.
void InitParaPiece(MsgLoopState* st, const PcivMsg* msg) {
  uint32_t len = msg->head.MsgLen;
  if (st->initDone) {
    printf("init para piece of %u bytes after the block was complete, dropped\n", len);
    AckIfAsked(msg);
    return;
  }
  if (len > kSlaveInitParaSize - st->initCount) {
    // A stray piece came before: this block can never come out right, so the host's
    // next full sequence starts a block of its own.
    printf("init para piece of %u bytes would pass the end (%u of %u held), partial block dropped\n", len,
           st->initCount, kSlaveInitParaSize);
    st->initCount = 0;
    AckIfAsked(msg);
    return;
  }
  std::memcpy(st->initBuf.get() + st->initCount, msg->body, len);
  st->initCount += len;
  // Sent before the start, so it says only that the bytes arrived. A host that wants to know when
  // the system is up sends PCIV_MSG_WAIT_START.
  AckIfAsked(msg);
  if (st->initCount < kSlaveInitParaSize) return;
  // Set before the start so that later pieces are refused and the system is started once.
  st->initDone = true;
  DropHeldCmd(st, "the system starts");
  DspInitPara* dip = AttachDspInitPara();
  // The received bytes must be unpacked into the shared block first, because the start works from
  // that block.
  UnpackInitPara(st->initBuf.get(), dip);
  st->start(dip);
}

void TransSetup(MsgLoopState* st, const PcivMsg* msg) {
  if (!BodyAtLeast(msg, sizeof(PcivTransSetup))) {
    AckIfAsked(msg);
    return;
  }
  PcivTransSetup setup;
  std::memcpy(&setup, msg->body, sizeof(setup));
  // Keeps sendType a valid index for senderSetUp at the end of this function.
  if (setup.sendType >= kTransChanCnt) {
    printf("sendType=%d not support\n", setup.sendType);
    AckIfAsked(msg);
    return;
  }
  // Whatever target the message names, a sender on this chip sends to the host, which is target 0.
  setup.target = 0;
  st->initSender(&setup);
  AckIfAsked(msg);
  st->senderSetUp[setup.sendType] = 1;
}

// Moves the local time base to the host's. The caller has checked the body length. A forced
// message is applied whatever its age; otherwise it must be fresh, and the step back is limited.
void PtsBase(const PcivMsg* msg) {
  PcivPtsBase b;
  std::memcpy(&b, msg->body, sizeof(b));
  if (b.force) {
    printf("force sync pts by master,masterPTS=%llu\n", static_cast<unsigned long long>(b.masterPts));
    if (HI_S32 r = HI_MPI_SYS_InitPtsBase(b.masterPts); r != HI_SUCCESS)
      printf("LINE %d HI_MPI_SYS_InitPtsBase failed 0x%x\n", 1854, r);
    return;
  }
  timeval now{};
  plat::WallClockNow(&now);
  // The added 1000000 keeps the microsecond part positive when it borrows from the seconds, so the
  // division rounds down; the final 1000 takes it off again. Sent at 10 s 999000 us and read at 11
  // s 2000 us: 1000 + 3000 / 1000 - 1000 = 3 ms.
  int64_t ageMs = (static_cast<int64_t>(now.tv_sec) - b.seconds) * 1000 +
                  (static_cast<int64_t>(now.tv_usec) - b.microseconds + 1000000) / 1000 - 1000;
  // A negative age turns into a huge unsigned number, so this one comparison lets through 0 to 9
  // ms only.
  if (static_cast<uint32_t>(ageMs) > 9) return;  // old (or from the future): keep the base
  HI_U64 local = 0;
  if (HI_MPI_SYS_GetCurPts(&local) != HI_SUCCESS) return;
  HI_U64 base = b.masterPts;
  // Time may go back by 8000 at most: with local at 100000 and the host at 80000 the base becomes
  // 92000. The first test keeps the unsigned subtraction from wrapping just after zero.
  if (local >= 8000 && base < local - 8000) base = local - 8000;
  if (HI_S32 r = HI_MPI_SYS_InitPtsBase(base); r != HI_SUCCESS)
    printf("LINE %d HI_MPI_SYS_InitPtsBase failed 0x%x\n", 1873, r);
}

}  // namespace

int32_t SendAckToMaster() {
  PcivMsg ack;
  // The last field, RetVal, is 0, so an acknowledgement never asks for one in return.
  ack.head = {0, PCIV_MSG_ACK, 0, 0};
  return PCIV_SendMsg(0, PCIV_MSGPORT_CMD, &ack);
}

// Sets the real handlers; a caller may replace them afterwards, before the first message. The
// nothrow allocations turn a shortage into a false result instead of an exception.
bool MsgLoopInit(MsgLoopState* st) {
  st->dispatch = SendCmdToDsp;
  st->start = [](DspInitPara* dip) { return InitDsp(dip, nullptr); };
  st->openPorts = PcivOpenTransPorts;
  st->initSender = PCIV_Trans_InitSender;
  st->cmdBuf.reset(new (std::nothrow) uint8_t[kCmdAssemblyBufLen]);
  st->initBuf.reset(new (std::nothrow) uint8_t[kSlaveInitParaSize]);
  return st->cmdBuf && st->initBuf;
}

void MsgLoopReset(MsgLoopState* st) {
  st->cmdCount = st->cmdCode = st->cmdChan = 0;
  st->initCount = 0;
  st->initDone = false;
  st->pendingWaitStart = 0;
  for (uint32_t& f : st->senderSetUp) f = 0;
}

void MsgLoopHandle(MsgLoopState* st, PcivMsg* msg) {
  switch (msg->head.MsgType) {
    case PCIV_MSG_HOST_CMD:
      HostCmdPiece(st, msg);
      break;
    case PCIV_MSG_TRANS_PORTS:
      // The ports are opened before the acknowledgement goes out, so the host does not hear back
      // while they are still being connected.
      if (BodyAtLeast(msg, kTransPortsReadLen)) st->openPorts(msg);
      AckIfAsked(msg);
      break;
    case PCIV_MSG_INIT_PARA:
      InitParaPiece(st, msg);
      break;
    case PCIV_MSG_WAIT_START:
      ++st->pendingWaitStart;  // answered below once the ready flag is set
      break;
    case PCIV_MSG_TRANS_SETUP:
      TransSetup(st, msg);
      break;
    case PCIV_MSG_PREVIEW_CREATE:
    case PCIV_MSG_PREVIEW_BIND:
    case PCIV_MSG_SET_PCIV_UNBIND:
    case PCIV_MSG_PCIV_DESTROY:
    case PCIV_MSG_ANALYSIS_CREATE:
    case PCIV_MSG_ANALYSIS_DESTROY:
      HandleCascadePcivMsg(msg);
      break;
    case PCIV_MSG_PTS_BASE:
      if (BodyAtLeast(msg, sizeof(PcivPtsBase))) PtsBase(msg);
      AckIfAsked(msg);
      break;
    case PCIV_MSG_ACK:
      AckIfAsked(msg);
      break;
    case PCIV_MSG_VIDEO_STD:
      if (BodyAtLeast(msg, kVideoStdBodyLen)) AttachDspInitPara()->videoStd = wire::RdLe32(msg->body);
      AckIfAsked(msg);
      break;
    case PCIV_MSG_RELAY_FLAGS:
      if (BodyAtLeast(msg, kRelayFlagTableLen)) StoreRelayFlags(msg->body);
      AckIfAsked(msg);
      break;
    default:
      break;  // not for this loop: dropped without an acknowledgement
  }
  // A type-4 request never blocks the loop: it is answered once the start is done.
  if (st->pendingWaitStart && IsDspReady()) {
    for (; st->pendingWaitStart; --st->pendingWaitStart) SendAckToMaster();
  }
}

void* tskSlaveProcessPcivMsg(void*) {
  auto st = std::make_unique<MsgLoopState>();
  if (!MsgLoopInit(st.get())) {
    printf("[tskSlaveProcessPcivMsg] malloc error!!\n");
    return nullptr;
  }
  SetThreadName("SlaveProPcivMsg", 0);
  AttachDspInitPara();
  auto msg = std::make_unique<PcivMsg>();
  TaskStatusBlock& ts = g_TaskStatus[kTaskBlockLink];
  for (;;) {
    BumpShared(ts.pos[kLinkLoopPasses]);
    if (PCIV_ReadMsg(0, PCIV_MSGPORT_CMD, msg.get()) != 0) {
      // Nothing to read: the pause keeps an idle loop from taking the whole processor.
      usleep(5000);
      continue;
    }
    BumpShared(ts.pos[kLinkMsgsRead]);
    // Stored before the handler runs, so the status names the message being worked on if a handler
    // does not come back.
    StoreShared(ts.pos[kLinkLastMsgType], msg->head.MsgType);
    MsgLoopHandle(st.get(), msg.get());
  }
  return nullptr;
}

int32_t InitPciv(int32_t chipRole) {
  printf("InitPciv chip_num=%d\n", chipRole);
  if (g_pcivInited == 1) {
    printf("pciv has beed inited\n");
    return 0;
  }
  g_pcivInited = 1;
  PcivClearTransPorts();
  // Role 0 is the host and takes its own path; the rest is for a further chip, which first waits
  // for the host.
  if (chipRole == 0) return InitPcivMaster();
  if (int32_t r = PcivWaitTarget(0); r != 0) return r;
  int32_t localId = 0;
  PcivGetLocalId(&localId);
  PcivConnectMsgPort(0, PCIV_MSGPORT_CMD);
  PcivConnectMsgPort(0, PCIV_MSGPORT_REPORT);
  if (int32_t r = PcivConnectMsgPort(0, PCIV_MSGPORT_TASKSTATUS); r != 0) return r;
  // The threads start after the ports are connected, because the loop reads from its port at once.
  OSAL_TaskCreate(nullptr, 81, 40960, tskSlaveProcessPcivMsg, 0);
  OSAL_TaskCreate(nullptr, 50, 40960, tskSendTaskStatus, 0);
  return 0;
}
