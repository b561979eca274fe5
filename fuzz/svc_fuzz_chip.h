// The started chip the service fuzz targets run their inputs on (included by one
// source file of each target).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/dsp_init_para.h"
#include "core/init_dsp.h"
#include "fuzz/svc_fuzz_util.h"
#include "platform/board_devices.h"
#include "platform/mmz.h"
#include "platform/mpi_sys_calls.h"
#include "platform/physmem.h"
#include "vout/vout_start.h"

namespace fuzzsvc {

inline int NoTask(int32_t, int32_t, OsalEntry, void*) { return 0; }

inline void RemoveRunFolder() {
  if (const char* run = std::getenv("DSPMEDIA_RUN")) {
    std::string cmd = std::string("rm -rf ") + run;
    if (std::system(cmd.c_str()) != 0) {
    }
  }
}

// The stand-in's logs of platform calls and board device calls grow with every
// call; the targets clear them after each input.
inline void ClearPlatformLogs() {
  plat::MpiClearCallLog();
  plat::BoardDevLogClear();
}

inline bool StartChip() {
  const std::string run = MakeRunFolder("dspfuzzrun");
  if (run.empty()) return false;
  setenv("DSPMEDIA_RUN", run.c_str(), 1);
  std::atexit(RemoveRunFolder);
  if (!plat::PhysCreate(run + "/phys", 64u << 20)) return false;
  plat::MmzReset();
  SetInitDspTaskStart(NoTask);
  auto* dip = static_cast<DspInitPara*>(std::calloc(1, sizeof(DspInitPara)));
  dip->viType = 20;
  dip->encChanCnt = 4;
  dip->decChanCnt = 4;
  dip->IpcChanCnt = 4;
  dip->dispChanCnt = 2;
  dip->voStandard = 2;
  dip->NetOsdType = 2;
  dip->reserved[reserved_word::kAnalyseChan] = 16;
  bHaveCvbsVo = 1;
  InitDsp(dip, nullptr);
  return IsDspReady();
}

}  // namespace fuzzsvc
