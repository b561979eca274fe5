#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mpi_sys_calls.h"
#include "venc/enc_setup.h"
#include "venc/pack_svc_test_util.h"

namespace {

// The OSD calls of a re-created channel: none without the stream OSD, else, once the
// old channel is taken down, the record's regions go and its target's lines are laid
// out and drawn again.
using EncRestart = packsvc::PackSvcTest;

TEST_F(EncRestart, RestartedChannelRedoesItsStreamOsd) {
  struct Case {
    uint32_t rec, mainRec, chanMode;
    bool osdOn;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {3, 3, ENC_MODE_LOCAL, true,
       {"StopOsd(rec=3 type=0)", "ReConfigOsdLayout(chan=3 mode=0)", "RenderOsdLines(target=3 type=0)"}},
      {35, 3, ENC_MODE_LOCAL, true,
       {"StopOsd(rec=35 type=0)", "ReConfigOsdLayout(chan=3 mode=0)", "RenderOsdLines(target=3 type=0)"}},
      {68, 64, ENC_MODE_ZERO, true,
       {"StopOsd(rec=68 type=0)", "ReConfigOsdLayout(chan=64 mode=3)", "RenderOsdLines(target=64 type=3)"}},
      {3, 3, ENC_MODE_LOCAL, false, {}},
      {72, 72, ENC_MODE_IPC, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rec);
    ResetEncRecords();
    encCtrl[c.rec].mainIdx = c.mainRec;
    encCtrl[c.rec].chanMode = c.chanMode;
    encCtrl[c.mainRec].bEncOsdOn = c.osdOn;
    plat::MpiClearCallLog();
    restart_venc_chn(c.rec);
    std::vector<std::string> osd;
    bool destroyed = false;
    for (const std::string& call : plat::MpiCallLog()) {
      if (call.rfind("HI_MPI_VENC_UnRegisterChn", 0) == 0) destroyed = true;
      if (call.find("Osd") != std::string::npos) {
        EXPECT_TRUE(destroyed) << call;
        osd.push_back(call);
      }
    }
    EXPECT_EQ(osd, c.want);
  }
}

}  // namespace
