// What the other chips of a cascade send, on a started chip: the host's PCIV channel
// messages of a further chip (types 11 to 14, 25, 26 and others), the further chips'
// upward messages as position 0 reads them (two further chips, a data sink that
// reads every byte handed to it), and relayed frame pieces with any relay head,
// piece and record sizes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/cascade_master.h"
#include "core/cascade_pciv.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/svc_fuzz_chip.h"
#include "venc/stream_relay.h"

namespace {

bool g_started = false;
uint32_t g_sink = 0;
constexpr uint32_t kMaxRecordData = 65536;
uint8_t* g_data = nullptr;

int32_t ReadingSink(const void* header, const void* data, uint32_t len) {
  g_sink += fuzzin::Touch(static_cast<const uint8_t*>(header), 8);
  g_sink += fuzzin::Touch(static_cast<const uint8_t*>(data), len);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsvc::QuietProcess();
  g_started = fuzzsvc::StartChip();
  g_RemoteChips.count = 2;
  g_RemoteChips.ids[0] = 1;
  g_RemoteChips.ids[1] = 2;
  g_HostDataCallback = ReadingSink;
  if (InitRelayPackList(256 * 1024) != 0) g_started = false;
  g_data = new uint8_t[kMaxRecordData];
  return 0;
}

// Each step: a kind byte, then
//   0: host message to a further chip: type (index or raw), length, body;
//   1: upward message of chip (0 to 3, past the two): type, length, body;
//   2: relayed piece: record byte, the 168-byte head, the data length (at most
//      64 KiB, the head's dataLen) and the data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_started) return 0;
  static const uint32_t kHostTypes[8] = {11, 12, 13, 14, 25, 26, 6, 19};
  static const uint32_t kUpTypes[8] = {8, 9, 16, 18, 23, 24, 27, 28};
  static PcivMsg msg;
  fuzzsvc::Reader in{data, size};
  for (int i = 0; i < 32 && !in.Empty(); ++i) {
    uint32_t kind = in.U8();
    if (kind % 3 == 2) {
      int32_t record = static_cast<int32_t>(in.U8()) - 8;
      PcivStreamHead head{};
      in.Bytes(reinterpret_cast<uint8_t*>(&head), sizeof(head));
      uint32_t len = in.U32() % (kMaxRecordData + 1);
      head.dataLen = len;
      std::memset(g_data, 0, len);
      in.Bytes(g_data, len);
      StreamPackSlaveFrm(record, &head, g_data);
      continue;
    }
    uint32_t t = in.U8();
    uint32_t len = in.U16() % (kPcivMsgMaxBody + 1);
    std::memset(msg.body, 0xA5, sizeof(msg.body));
    in.Bytes(msg.body, len);
    const uint32_t* types = kind % 3 == 0 ? kHostTypes : kUpTypes;
    msg.head = {0, (t & 0x80) ? t & 0x7F : types[t & 7], len, (kind >> 2) & 1};
    if (kind % 3 == 0)
      HandleCascadePcivMsg(&msg);
    else
      MasterHandleSlaveMsg(static_cast<int32_t>((kind >> 3) & 3), &msg);
  }
  fuzzsvc::ClearPlatformLogs();
  return 0;
}
