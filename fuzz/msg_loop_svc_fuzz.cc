// The message loop of port 100: any sequence of link messages (type, length, the
// acknowledgement request and the body) handled as the loop reads them. Commands go
// through the dispatcher's checks to handlers that read the bytes the table gives
// them; the system start, the transfer ports (2) and the sender set-up (5) are
// recorded instead of connecting ports and starting threads. The loop and the
// parameter block start afresh for every input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/dispatcher.h"
#include "core/dsp_init_para.h"
#include "core/host_cmd_table.h"
#include "core/msg_loop.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/svc_fuzz_util.h"

namespace {

MsgLoopState* g_st = nullptr;
HostCmdEntry g_table[kHostCmdCount];
uint8_t* g_body = nullptr;  // the body the dispatcher hands on
uint32_t g_sink = 0;

int32_t ReadingHandler(uint32_t, uint32_t*, uint8_t* body) {
  g_body = body;  // read by Dispatch for the command's request size
  return HOST_CMD_OK;
}

int32_t Dispatch(uint32_t code, uint32_t chan, uint32_t* pParam, uint8_t* pBody) {
  g_body = nullptr;
  int32_t r = DispatchHostCmd(g_table, code, chan, pParam, pBody);
  if (g_body) g_sink += fuzzin::Touch(g_body, HostCmdReqSize(*HostCmdLookup(code)));
  return r;
}

int32_t Start(DspInitPara* dip) {
  __atomic_store_n(&dip->readyFlag, 1, __ATOMIC_RELEASE);
  return 0;
}

int32_t OpenPorts(const PcivMsg* msg) {
  g_sink += fuzzin::Touch(msg->body, kTransPortsReadLen);
  return 0;
}

int32_t InitSender(const PcivTransSetup* setup) {
  g_sink += setup->sendType < kTransChanCnt ? 0 : 1u << 31;  // the loop checks the type first
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsvc::QuietProcess();
  static MsgLoopState st;
  if (!MsgLoopInit(&st)) return 0;
  st.dispatch = Dispatch;
  st.start = Start;
  st.openPorts = OpenPorts;
  st.initSender = InitSender;
  g_st = &st;
  for (uint32_t i = 0; i < kHostCmdCount; ++i) g_table[i] = {HostCmdTable[i].flags, HostCmdTable[i].sizes, ReadingHandler};
  return 0;
}

// Each message: type (1 byte, mapped onto the types the loop knows and a few it does
// not), flags (bit 0 asks for an acknowledgement), a 16-bit body length and the body.
// A type-1 body starts with code (100 + a byte, so the whole table and past it),
// channel and parameter.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_st == nullptr) return 0;
  static const uint32_t kTypes[16] = {1, 1, 1, 2, 3, 3, 4, 5, 17, 19, 21, 22, 0, 7, 18, 200};
  MsgLoopReset(g_st);
  DspInitPara* dip = AttachDspInitPara();
  std::memset(dip, 0, sizeof(*dip));
  static PcivMsg msg;
  fuzzsvc::Reader in{data, size};
  for (int i = 0; i < 400 && !in.Empty(); ++i) {
    uint32_t t = in.U8();
    uint32_t flags = in.U8();
    uint32_t len = in.U16() % (kPcivMsgMaxBody + 1);
    msg.head = {0, (t & 0x80) ? t & 0x7F : kTypes[t & 15], 0, flags & 1};
    std::memset(msg.body, 0xA5, sizeof(msg.body));  // what a longer earlier message left
    uint32_t off = 0;
    if (msg.head.MsgType == PCIV_MSG_HOST_CMD && len >= kHostCmdPieceHead && (flags & 2) == 0) {
      wire::WrLe32(msg.body, kHostCmdFirst + in.U8());
      wire::WrLe32(msg.body + 4, in.U8() | (flags & 4 ? 64 : 0));
      wire::WrLe32(msg.body + 8, in.U32());
      off = kHostCmdPieceHead;
    }
    if (flags & 8) {
      // A full-length piece whose data the input does not spell out.
      std::memset(msg.body + off, static_cast<int>(flags), len - off);
    } else {
      in.Bytes(msg.body + off, len - off);
    }
    msg.head.MsgLen = len;
    MsgLoopHandle(g_st, &msg);
  }
  return 0;
}
