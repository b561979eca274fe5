// Cascade position 0: the links to the further chips, their transfer rings and
// receivers, the initialisation parameters and the PTS base.
#include "core/cascade_master.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/dsp_init_para.h"
#include "core/osal/osal.h"
#include "core/pciv_msg.h"
#include "core/vi_type.h"
#include "core/wire/le.h"
#include "core/wire/pciv_stream_head.h"
#include "core/wire/slave_init_para.h"
#include "platform/clock.h"
#include "platform/mpi_pciv.h"
#include "platform/mpi_sys.h"

// Filled by InitPcivMaster. Its index k, not the chip id, also selects the row in g_PcivReceivers.
RemoteChips g_RemoteChips;
HostDataCallback g_HostDataCallback;
PcivTransReceiver* g_PcivReceivers[kMaxRemoteChips][kTransChanCnt];

namespace {

constexpr int32_t kTransPortFirst = 103;
constexpr int32_t kTransPortLast = 228;
constexpr int32_t kSetupWaitMs = 100000;
constexpr int32_t kLinkWaitMs = 2000;
constexpr uint32_t kTransSetupMsgLen = 32;
constexpr uint64_t kPtsStepPerChip = 6000;

int32_t g_nextTransPort = kTransPortFirst;

// The default zone on the variants whose rings live there, else "ddr1".
const char* RingZone(uint32_t viType) {
  bool dflt = (viType >= 28 && viType <= 30) || (viType >= 34 && viType <= 36) || (viType >= 43 && viType <= 45);
  return dflt ? nullptr : "ddr1";
}

// Takes the ring and the receiver of one transfer channel of chip k and sends it the
// set-up; false when the set-up of this chip has to end.
bool SetUpRemoteChannel(int32_t k, uint32_t sendType, uint32_t viType) {
  const int32_t target = g_RemoteChips.ids[k];
  const int32_t notice = AllocTransPort(), ack = AllocTransPort();
  if (notice < 0 || ack < 0) {
    printf("InitPciTrans: no transfer port left for chip %d\n", target);
    return false;
  }
  const uint32_t size = kPcivRingSize[sendType];
  HI_U32 phys = 0;
  void* virt = nullptr;
  if (HI_MPI_SYS_MmzAlloc(&phys, &virt, "pcivBuf", RingZone(viType), size) != HI_SUCCESS) {
    printf("Func: %s (%d bytes) failed\n", "InitPciTrans", size);
    return false;
  }
  PcivTransSetup setup{sendType, static_cast<uint32_t>(target), 0, size, phys, static_cast<uint32_t>(notice),
                       static_cast<uint32_t>(ack)};
  if (PCIV_Trans_InitReceiver(&setup, &g_PcivReceivers[k][sendType]) != 0) {
    printf("InitPciTrans: receiver of chip %d channel %u failed\n", target, sendType);
    // The ring is given back only when its receiver could not be made; on success it stays
    // allocated for the transfers.
    HI_MPI_SYS_MmzFree(phys, virt);
    return false;
  }
  auto msg = std::make_unique<PcivMsg>();
  // Any of the 32 message bytes that the set-up does not fill go out as zeros.
  std::memset(msg.get(), 0, sizeof(PcivMsg));
  msg->head = {static_cast<uint32_t>(target), PCIV_MSG_TRANS_SETUP, kTransSetupMsgLen, 0};
  std::memcpy(msg->body, &setup, sizeof(setup));
  SendMsgToSlave(msg.get(), PCIV_MSGPORT_CMD, 1, kSetupWaitMs);
  return true;
}

}  // namespace

void SetTransPortBase(int32_t first) { g_nextTransPort = first; }

// Running out does not advance the counter, so every later call also fails until SetTransPortBase
// sets a new start.
int32_t AllocTransPort() {
  if (g_nextTransPort > kTransPortLast) return -1;
  return g_nextTransPort++;
}

// Must run before InitPciTransMaster, which walks the list built here. If the ids cannot be read,
// the old list is left as it was.
int32_t InitPcivMaster() {
  int32_t localId = 0, count = 0;
  int32_t ids[kMaxRemoteChips] = {};
  if (int32_t r = PcivGetRemoteIds(&localId, ids, &count); r != 0) return r;
  g_RemoteChips.count = 0;
  for (int32_t i = 0; i < count && i < kMaxRemoteChips; ++i) {
    // A chip id names a row of the port table: the host (0) and ids above it are no
    // further chips.
    if (ids[i] <= 0 || ids[i] > kPcivMaxTarget) {
      printf("InitPciv: remote chip id %d out of range, left out\n", ids[i]);
      continue;
    }
    // Kept ids move up to close gaps: with 1, 0 and 3 reported, the list is 1 and 3, and chip
    // index 1 means id 3.
    g_RemoteChips.ids[g_RemoteChips.count++] = ids[i];
  }
  for (int32_t k = 0; k < g_RemoteChips.count; ++k) {
    const int32_t id = g_RemoteChips.ids[k];
    printf("s32AllPciRmtCnt = %d, as32PciRmtId = %d\n", g_RemoteChips.count, id);
    // The chip must be up before its ports are connected, and the table goes out over the link
    // only after that.
    PcivWaitTarget(id);
    PcivConnectMsgPort(id, PCIV_MSGPORT_CMD);
    PcivConnectMsgPort(id, PCIV_MSGPORT_REPORT);
    PcivConnectMsgPort(id, PCIV_MSGPORT_TASKSTATUS);
    PcivSendPortTable(id);
  }
  return 0;
}

// Stops at the first chip or channel that fails and returns -1; the channels set up before it are
// kept. With an empty list it does nothing and returns 0.
int32_t InitPciTransMaster() {
  const uint32_t viType = g_pDspInitPara ? g_pDspInitPara->viType : 0;
  for (int32_t k = 0; k < g_RemoteChips.count; ++k) {
    const int32_t id = g_RemoteChips.ids[k];
    PCIV_BASEWINDOW_S win{};
    // The window's contents are not used; the call only shows whether the chip can be reached.
    if (HI_MPI_PCIV_GetBaseWindow(id, &win) != HI_SUCCESS) {
      printf("get base widow for target id :%d err \n", id);
      return -1;
    }
    // Numbering starts again for each chip, so ports are unique per chip and not overall. Four
    // channels with two ports each take 103 to 110 on every chip.
    SetTransPortBase(kTransPortFirst);
    for (uint32_t t = 0; t < kTransChanCnt; ++t)
      if (!SetUpRemoteChannel(k, t, viType)) return -1;
    printf("pciv  init ok, remote:%d =======\n", id);
  }
  // The reader has nothing to read without a further chip.
  if (g_RemoteChips.count > 0) OSAL_TaskCreate(nullptr, 80, 40960, tskMasterProcessPcivMsg, 0);
  return 0;
}

int32_t SendInitParaToSlave(int32_t chipIndex, const uint8_t* pSlaveInitPara) {
  if (chipIndex < 0 || chipIndex >= g_RemoteChips.count || !pSlaveInitPara) return -1;
  auto msg = std::make_unique<PcivMsg>();
  const uint32_t target = static_cast<uint32_t>(g_RemoteChips.ids[chipIndex]);
  // The block is cut into messages of at most kPcivMsgMaxBody bytes. They carry no offset, so the
  // order of sending is what lets the receiver put them together, and each send waits before the
  // next.
  for (uint32_t off = 0; off < slave_init::kSize; off += kPcivMsgMaxBody) {
    const uint32_t len = std::min(kPcivMsgMaxBody, slave_init::kSize - off);
    msg->head = {target, PCIV_MSG_INIT_PARA, len, 0};
    std::memcpy(msg->body, pSlaveInitPara + off, len);
    SendMsgToSlave(msg.get(), PCIV_MSGPORT_CMD, 1, kLinkWaitMs);
  }
  return 0;
}

// On a variant without a cascade, or on any position but 0, there is nothing to do and the result
// is 0, not an error.
int32_t SyncPtsToSlaves(uint32_t force) {
  const DspInitPara* d = g_pDspInitPara;
  if (!d || !IsCascadeViType(d->viType) || d->dspIdx != 0) return 0;
  HI_U64 pts = 0;
  // Read once before the loop, so that all chips get values derived from the same instant.
  if (HI_S32 r = HI_MPI_SYS_GetCurPts(&pts); r != HI_SUCCESS) {
    printf("HI_MPI_SYS_GetCurPts failed 0x%x\n", r);
    return -1;
  }
  timeval now{};
  plat::WallClockNow(&now);
  auto msg = std::make_unique<PcivMsg>();
  for (int32_t k = 0; k < g_RemoteChips.count; ++k) {
    // Each chip gets a base 6000 later than the one before it: from a PTS of 1000000, chip index 0
    // is sent 1006000 and index 1 is sent 1012000.
    PcivPtsBase b{force, 0, pts + kPtsStepPerChip * static_cast<uint64_t>(k + 1), static_cast<uint32_t>(now.tv_sec),
                  static_cast<uint32_t>(now.tv_usec)};
    msg->head = {static_cast<uint32_t>(g_RemoteChips.ids[k]), PCIV_MSG_PTS_BASE, sizeof(b), 0};
    std::memcpy(msg->body, &b, sizeof(b));
    SendMsgToSlave(msg.get(), PCIV_MSGPORT_CMD, 1, kLinkWaitMs);
  }
  return 0;
}
