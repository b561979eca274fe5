/*
 * Prints diagnostics on the console of the chip at position 0: its own counters, those of further
 * chips and the VPSS group numbers. printTaskStatus drives the run: it prints a copy of the local
 * table, then on cascade variants asks the further chips one after another, then prints the maps.
 * A remote table is collected whole before its first line is printed, so a silent chip holds up
 * everything after it until its timeout.
 */
#include "core/task_status_print.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/cascade_chan_map.h"
#include "core/cascade_master.h"
#include "core/dsp_init_para.h"
#include "core/pciv_msg.h"
#include "core/task_status.h"
#include "core/vi_type.h"
#include "platform/clock.h"
#include "venc/enc_aes_cmd.h"
#include "venc/enc_ctrl.h"
#include "vin/vi_param.h"
#include "vin/vi_start.h"

namespace {

constexpr uint32_t kSlaveTableTimeoutMs = 20000;
constexpr uint32_t kVideoCascadePrintDisplays = 3;
// No snapshot group exists until the snapshot paths are set up.
constexpr uint32_t kNoVpssGrp = 0xFFFFFFFF;

// The number shown is the index into g_RemoteChips, not the chip id: chip 2 at index 0 prints as
// slave[0].
void PrintTable(const TaskStatusBlock* table, int32_t chipIndex) {
  for (uint32_t t = 0; t < kTaskStatusBlocks; ++t) {
    if (!table[t].inUse) continue;
    printf("*****slave[%d] task %u*****\n", chipIndex, t);
    for (uint32_t p = 0; p < kTaskStatusCounters; ++p)
      if (table[t].pos[p]) printf(" pos: %2u, count: %u\n", p, table[t].pos[p]);
  }
}

}  // namespace

int32_t PrintSlaveTaskStatus(int32_t chipIndex, uint32_t timeoutMs) {
  if (chipIndex < 0 || chipIndex >= g_RemoteChips.count) return -1;
  const int32_t target = g_RemoteChips.ids[chipIndex];
  auto table = std::unique_ptr<TaskStatusBlock[]>(new (std::nothrow) TaskStatusBlock[kTaskStatusBlocks]);
  auto msg = std::make_unique<PcivMsg>();
  if (!table || !msg) {
    printf("[printTaskStatus] malloc error!!\n");
    return -1;
  }
  msg->head = {static_cast<uint32_t>(target), PCIV_MSG_TASK_STATUS, 0, 0};
  if (PCIV_SendMsg(target, PCIV_MSGPORT_TASKSTATUS, msg.get()) != 0) return -1;
  auto* bytes = reinterpret_cast<uint8_t*>(table.get());
  uint32_t got = 0;
  // One deadline covers the whole table, not each piece. Widening first keeps the product from
  // wrapping, which 32 bits would do above 4,294,967 ms.
  const uint64_t until = plat::MonotonicUs() + static_cast<uint64_t>(timeoutMs) * 1000u;
  // The pieces are joined in order of arrival, and the byte count alone tells when the table is
  // complete.
  while (got < kTaskStatusTableBytes) {
    if (PCIV_ReadMsg(target, PCIV_MSGPORT_TASKSTATUS, msg.get()) != 0) {
      // The clock is looked at only when the read brings no piece, so queued pieces are still
      // taken after the deadline.
      if (plat::MonotonicUs() >= until) {
        printf("[printTaskStatus]time out!\n");
        return -1;
      }
      usleep(50);
      continue;
    }
    // Never more than the table holds, whatever the chip sends.
    const uint32_t len = std::min(msg->head.MsgLen, kTaskStatusTableBytes - got);
    std::memcpy(bytes + got, msg->body, len);
    got += len;
  }
  printf("\n");
  PrintTable(table.get(), chipIndex);
  return 0;
}

uint32_t printTaskStatus(uint32_t word) {
  if (!g_pDspInitPara || g_pDspInitPara->dspIdx != 0) return word;
  auto copy = std::unique_ptr<TaskStatusBlock[]>(new (std::nothrow) TaskStatusBlock[kTaskStatusBlocks]);
  // A failed allocation drops only the local table; the further chips and the maps still print.
  if (copy) {
    CopySharedWords(copy.get(), &g_TaskStatus[0].pos[0], kTaskStatusTableBytes / sizeof(uint32_t));
    PrintTaskTable(copy.get());
  }
  if (IsCascadeViType(g_pDspInitPara->viType))
    for (int32_t k = 0; k < g_RemoteChips.count; ++k) PrintSlaveTaskStatus(k, kSlaveTableTimeoutMs);
  PrintDecChanMap();
  PrintVpssGrpMap();
  return word;
}

void PrintVpssGrpMap() {
  // Capped at the entries of viParam; without parameters no input row is printed.
  const uint32_t inputs = g_pDspInitPara ? std::min(g_pDspInitPara->encChanCnt, kViParamCnt) : 0;
  for (uint32_t c = 0; c < inputs; ++c) {
    const ViParam& v = viParam[c];
    printf("VPSS_BASE_FOR_VI: chan %d - bindVpssGrp %d,bindSubVpssGrp %d,bindVqdVpssGrp %d,bindSmdVpssGrp "
           "%d,bindSmdSubVpssGrp %d\n",
           c, v.mainVpssGrp, v.secondVpssGrp, v.vqdVpssGrp, v.smdVpssGrp, v.smd2VpssGrp);
  }
  printf("VPSS_BASE_FOR_ZERO: bindVpssGrp %d\n", encCtrl[kZeroChanRecord].zeroVpssGrp);
  // The decoder and network-camera groups follow here once those channels exist.
  for (uint32_t d = 0; d < kVideoCascadePrintDisplays; ++d)
    if (g_VideoCascadeInfo[d].mode == 1)
      printf("VPSS_BASE_FOR_VIDEO_CAS:dispChan %d, vpssGrp %d\n", d, g_VideoCascadeInfo[d].vpssGrp);
  // The unsigned 0xFFFFFFFF in the two jpeg columns shows as -1 under %d.
  printf("VPSS_FOR_ZOOM: zoomVpssGrp %d, zoomVpssGrpforVdec %d, jpegVpssGrp %d,jpegVpssforVdec %d\n",
         g_LiveZoomVpssGrp, g_DecZoomVpssGrp, kNoVpssGrp, kNoVpssGrp);
}

void PrintDecChanMap() {
  // No decode or network-camera channel is active until playback and the camera
  // inputs exist: their DEC_CHAN and IPC_CHAN rows print from those records.
}
