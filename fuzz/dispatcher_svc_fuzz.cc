// Host commands 100 to 260 through the dispatcher and their real handlers, on a chip
// started once in this process on the platform stand-in (its threads are recorded,
// not started). Each input is a sequence of commands: code, channel, parameter and a
// body of any length within the assembly buffer, the rest of it zero as a fresh
// buffer would be.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/dispatcher.h"
#include "core/dsp_init_para.h"
#include "core/host_cmd_table.h"
#include "core/msg_loop.h"
#include "fuzz/svc_fuzz_chip.h"

namespace {

bool g_started = false;
uint8_t* g_body = nullptr;
uint32_t g_maxReq = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsvc::QuietProcess();
  g_started = fuzzsvc::StartChip();
  static uint8_t* body = new uint8_t[kCmdAssemblyBufLen]();
  g_body = body;
  for (const HostCmdEntry& e : HostCmdTable) g_maxReq = std::max(g_maxReq, HostCmdReqSize(e));
  return 0;
}

// Each command: code (100 + a byte: the table and past it), channel byte (past 64 for
// the zero channel and beyond), parameter, a 16-bit body length and the body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_started) return 0;
  fuzzsvc::Reader in{data, size};
  for (int i = 0; i < 16 && !in.Empty(); ++i) {
    uint32_t code = kHostCmdFirst + in.U8();
    uint32_t chan = in.U8() % 80;
    uint32_t param = in.U32();
    uint32_t len = in.U16();
    std::memset(g_body, 0, std::max(g_maxReq, len));
    in.Bytes(g_body, len);
    SendCmdToDsp(code, chan, &param, g_body);
  }
  fuzzsvc::ClearPlatformLogs();
  return 0;
}
