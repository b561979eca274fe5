// The image-analysis start: which steps and threads run on which chip.
#include "analysis/video_detect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analysis_start.h"
#include "core/cascade_chan_map.h"
#include "core/init_dsp.h"
#include "platform/mpi_sys_calls.h"
#include "platform/mpi_sys_test_fixture.h"

namespace {

int g_startResult = 0;

// Stands in for the thread starter: it logs the entry, priority and stack without running
// anything. Each call returns the next number, so a test can tell which start's result was passed
// on.
int RecordTask(int32_t prio, int32_t stack, OsalEntry entry, void*) {
  const char* name = entry == TskProcessCD     ? "task TskProcessCD"
                     : entry == TskProcEncJpeg ? "task TskProcEncJpeg"
                     : entry == tskSlaveJpeg   ? "task tskSlaveJpeg"
                                               : "task ?";
  plat::MpiEnter(name, "%d,%d", prio, stack);
  return g_startResult++;
}

class VideoDetectStart : public PhysRunFixture {
 protected:
  void SetUp() override {
    PhysRunFixture::SetUp();
    SetInitDspTaskStart(RecordTask);
    savedDip_ = g_pDspInitPara;
    savedRange_ = g_pLocalChanRange;
    dip_ = static_cast<DspInitPara*>(std::calloc(1, sizeof(DspInitPara)));
    g_pDspInitPara = dip_;
    g_pLocalChanRange = &range_;
  }
  void TearDown() override {
    SetInitDspTaskStart(nullptr);
    g_pDspInitPara = savedDip_;
    g_pLocalChanRange = savedRange_;
    std::free(dip_);
    // The work buffer outlives InitVideoDetect, so the fixture frees it and clears both globals;
    // otherwise the next test would reuse it.
    std::free(g_pJpgWorkBuf);
    g_pJpgWorkBuf = nullptr;
    g_JpgWorkBufLen = 0;
    PhysRunFixture::TearDown();
  }
  DspInitPara* dip_ = nullptr;
  DspInitPara* savedDip_ = nullptr;
  DspChanRange* savedRange_ = nullptr;
  DspChanRange range_{};
};

// Each row lists the calls expected after the two common first steps. Full detection needs local
// inputs, snapshots alone need position 0 with cameras, and the slave snapshot thread starts in
// every row. The cover locks follow encChanCnt, here 3, and not the 2 local inputs.
TEST_F(VideoDetectStart, StepsFollowLocalInputsAndTheFirstChipsCameras) {
  const std::vector<std::string> head = {"ClearVideoDetectState()", "InitJpgSnapLock()"};
  const std::string slave = "task tskSlaveJpeg(65,40960)";
  const struct {
    const char* what;
    uint32_t viType, localInputs, dspIdx, ipcChans;
    std::vector<std::string> rest;
  } cases[] = {
      {"local inputs, variant 20", 20, 2, 1, 0,
       {"InitJpgSnap(len=2048000)", "InitMD()", "InitCdLock(chan=0)", "InitCdLock(chan=1)", "InitCdLock(chan=2)",
        "InitMask()", "task TskProcessCD(65,40960)", "task TskProcEncJpeg(65,40960)", slave}},
      {"local inputs, variant 10", 10, 2, 0, 0,
       {"InitJpgSnap(len=262144)", "InitMD()", "InitCdLock(chan=0)", "InitCdLock(chan=1)", "InitCdLock(chan=2)",
        "InitMask()", "task TskProcessCD(65,40960)", "task TskProcEncJpeg(65,40960)", slave}},
      {"first chip with cameras only", 20, 0, 0, 4, {"InitJpgSnap(len=2048000)", slave}},
      {"further chip with cameras only", 20, 0, 1, 4, {slave}},
      {"first chip, nothing to snap", 20, 0, 0, 0, {slave}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dip_->viType = c.viType;
    dip_->dspIdx = c.dspIdx;
    dip_->IpcChanCnt = c.ipcChans;
    dip_->encChanCnt = 3;
    range_.count = c.localInputs;
    // Without this the second row would keep the 2,048,000-byte buffer of the first instead of
    // logging 262,144.
    std::free(g_pJpgWorkBuf);
    g_pJpgWorkBuf = nullptr;
    g_JpgWorkBufLen = 0;
    plat::MpiClearCallLog();
    g_startResult = 7;
    // Counts the expected thread starts, the entries that begin with "task".
    const int threads = static_cast<int>(std::count_if(c.rest.begin(), c.rest.end(),
                                                       [](const std::string& s) { return s.rfind("task", 0) == 0; }));
    // With three starts the recorder returns 7, 8 and 9, so 9 is expected; with the slave thread
    // alone it is 7.
    EXPECT_EQ(InitVideoDetect(), 7 + threads - 1);  // the last thread start's result
    std::vector<std::string> want = head;
    want.insert(want.end(), c.rest.begin(), c.rest.end());
    EXPECT_EQ(plat::MpiCallLog(), want);
    // The buffer may exist only in rows whose first own step is InitJpgSnap.
    EXPECT_EQ(g_pJpgWorkBuf != nullptr, c.rest.front().rfind("InitJpgSnap", 0) == 0);
  }
}

}  // namespace
