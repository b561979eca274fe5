/*
 * Runs the whole of InitDsp on the test platform layer and checks three things: the order of the
 * logged steps, the values left in the parameter block and the globals, and the printed text. The
 * InitDspTest fixture supplies a zeroed block set up as variant 20 and replaces the thread start
 * with RecordTask, so thread starts land in the same call log as the platform calls. Steps then
 * shortens that log to one name per step. The last two tests need no full start: they call
 * InitCascadeChanMap and VcaChanNumFromCode directly.
 */
#include "core/init_dsp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cascade_chan_map.h"
#include "core/dsp_chan_counts.h"
#include "core/dsp_init_para.h"
#include "core/dsp_period.h"
#include "platform/mmz.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_sys_calls.h"
#include "platform/mpi_vb.h"
#include "platform/mpi_sys_test_fixture.h"
#include "platform/shell.h"
#include "vdec/vdec_start.h"
#include "vin/vin_start.h"
#include "vout/vout_start.h"

namespace {

// Threads are not started: the start's own threads are noted in the call log
// instead; those the subsystems' start routines ask for belong to their steps.
int RecordTask(int32_t prio, int32_t stack, OsalEntry entry, void*) {
  // An entry other than these three gives null, and its start leaves no trace in the log.
  const char* name = entry == tskDspPeriod       ? "task tskDspPeriod"
                     : entry == tskPtzBumpPeriod ? "task tskPtzBumpPeriod"
                     : entry == tskPtzFreqSync   ? "task tskPtzFreqSync"
                                                 : nullptr;
  if (name) plat::MpiEnter(name, "%d,%d", prio, stack);
  return 0;
}

// The steps of the start as one log: the subsystems' start routines and the platform.
// The video input's many VI, VPSS, bind and memory-zone calls count as one step.
std::vector<std::string> Steps() {
  std::vector<std::string> out;
  for (const std::string& s : plat::MpiCallLog()) {
    // Drops the arguments: "task tskDspPeriod(60,40960)" becomes "task tskDspPeriod". A line
    // without a bracket is kept whole, since substr then takes everything.
    std::string name = s.substr(0, s.find('('));
    // The platform calls of the encoder start count as one step too.
    const bool encoderCall =
        name.rfind("HI_MPI_", 0) == 0 && !out.empty() && (out.back() == "InitEncode" || out.back() == "encoder");
    // So do those of the display start.
    const bool displayStep =
        !out.empty() && (out.back() == "StopVoOutput" || out.back() == "AllocMenuBuf" || out.back() == "InitVo");
    // HI_MPI_SYS_Exit is left out although it has the HI_MPI_ prefix. It is the first platform
    // call wanted after StopVoOutput; once it is in the list, the calls behind it no longer follow
    // a display step and are listed too.
    const bool displayCall = (name.rfind("HI_MPI_", 0) == 0 || name.rfind("HI_TDE2_", 0) == 0 || name == "InitFb" ||
                              name == "configMenu" || name == "SetLayerBind") &&
                             name != "HI_MPI_SYS_Exit";
    // Whether a call is folded depends on the last name kept, not on the last call made. Skipped
    // calls leave that name in place, so a whole run of them disappears until another name is
    // added.
    if (displayStep && displayCall) continue;
    // The audio start's AI and AO calls belong to its step.
    const bool audioCall = name.rfind("HI_MPI_AI_", 0) == 0 || name.rfind("HI_MPI_AO_", 0) == 0 ||
                           name == "HI_MPI_SYS_GetCurPts";
    if (!out.empty() && out.back() == "InitAudio" && audioCall) continue;
    // A no-signal picture's block calls count as one step.
    const bool pictureCall = name == "HI_MPI_VB_GetBlock" || name == "HI_MPI_VB_Handle2PhysAddr" ||
                             name == "HI_MPI_VB_Handle2PoolId" || name == "HI_MPI_SYS_Mmap";
    // So do the image-analysis start's steps.
    const bool analysisCall = name == "ClearVideoDetectState" || name == "InitJpgSnapLock" || name == "InitJpgSnap" ||
                              name == "InitMD" || name == "InitCdLock" || name == "InitMask";
    // The encoder test has to come first: a VPSS or bind call made after InitEncode would
    // otherwise be named "video input".
    if (encoderCall)
      name = "encoder";
    else if (analysisCall)
      name = "image analysis";
    else if (pictureCall)
      name = "no-signal picture";
    else if (name.rfind("HI_MPI_VI_", 0) == 0 || name.rfind("HI_MPI_VPSS_", 0) == 0 || name == "HI_MPI_SYS_Bind" ||
             name == "HI_MPI_SYS_SetMemConf")
      name = "video input";
    // Joins only neighbours. Two runs of the same step with another between them stay two entries,
    // which is why "video input" and "no-signal picture" each appear twice in the wanted list.
    // Names outside these four are never joined, so the two HI_MPI_SYS_MmzAlloc calls both show.
    if ((name == "video input" || name == "encoder" || name == "no-signal picture" || name == "image analysis") &&
        !out.empty() &&
        out.back() == name)
      continue;
    out.push_back(name);
  }
  return out;
}

// Owns the parameter block and puts back the global pointer and the thread start that a run
// replaces.
class InitDspTest : public PhysRunFixture {
 protected:
  void SetUp() override {
    PhysRunFixture::SetUp();
    SetInitDspTaskStart(RecordTask);
    savedDip_ = g_pDspInitPara;
    // Zeroed memory makes every field not set below 0, so a test runs as position 0 unless it sets
    // dspIdx. It comes from calloc and has to go back through free.
    dip_ = static_cast<DspInitPara*>(std::calloc(1, sizeof(DspInitPara)));
    dip_->viType = 20;
    dip_->encChanCnt = 4;
    dip_->dispChanCnt = 2;
    dip_->voStandard = 2;
    // Start values that differ from what InitDsp may write, so a test can tell a cleared value
    // from an untouched one.
    bHaveCvbsVo = 1;
    g_SdDispDecThreshold = 32;
  }
  void TearDown() override {
    SetInitDspTaskStart(nullptr);
    // Put back before the block is freed, so the global does not point at released memory.
    g_pDspInitPara = savedDip_;
    std::free(dip_);
    PhysRunFixture::TearDown();
  }
  // Returns what was printed during the start; the results in the block are read from dip_
  // afterwards.
  std::string Run() {
    testing::internal::CaptureStdout();
    InitDsp(dip_, nullptr);
    return testing::internal::GetCapturedStdout();
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Goes on one character after each hit, so overlapping matches count as well.
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  DspInitPara* dip_ = nullptr;
  DspInitPara* savedDip_ = nullptr;
};

TEST_F(InitDspTest, RunsEveryStepInOrderAndEndsReady) {
  // Code 16 stands for two analysis channels, hence the "vcaChanNum 2" line expected below.
  dip_->reserved[reserved_word::kAnalyseChan] = 16;
  std::string out = Run();
  const std::vector<std::string> want = {
      "StopVoOutput",     "HI_MPI_SYS_Exit",    "HI_MPI_VB_Exit",     "HI_MPI_VB_SetConf",  "HI_MPI_VB_Init",
      "HI_MPI_SYS_SetConf", "HI_MPI_SYS_Init",  "HI_TDE2_Open",
      "no-signal picture", "video input",      "no-signal picture",
      "InitStreamPack",   "HI_MPI_SYS_MmzAlloc", "HI_MPI_SYS_MmzAlloc", "InitStreamPool",   "InitAudio",
      "video input",
      "InitDecoder",      "InitIpc",            "InitVpssForVdec",    "HI_MPI_CIPHER_Init", "HI_MPI_CIPHER_CreateHandle",
      "InitOsd",          "AllocMenuBuf",
      "image analysis",   "InitEncode",         "encoder",            "InitVo",             "DSP_recoder_init",   "task tskDspPeriod",
      "InitAnalyseParam",
  };
  EXPECT_EQ(Steps(), want);
  EXPECT_EQ(dip_->readyFlag, 1u);
  EXPECT_EQ(dip_->encReadyFlag, 1u);
  EXPECT_EQ(Count(out, "***** InitDsp OK*****\n"), 1u);
  // The line is 22 characters long with its newline, so it has to be the very last output.
  EXPECT_EQ(out.rfind("***** InitDsp OK*****\n"), out.size() - 22);
  EXPECT_NE(out.find("*** [HI3531] DSP Build Time: ["), std::string::npos);
  EXPECT_NE(out.find("***  viType=20  aiType=0,support720:0 bDvs 0\n"), std::string::npos);
  EXPECT_NE(out.find("--------vcaChanNum 2----------\n"), std::string::npos);
  EXPECT_NE(out.find("POOL ID:0, u32BlkSize=3133440, u32BlkCnt=30\n"), std::string::npos);
  auto shell = plat::ShellHistory();
  ASSERT_GE(shell.size(), 4u);
  // Only the newest four entries are compared, so commands already in the history do not matter. A
  // shell command added to the variant 20 start after SetLogLevels would push these out and fail
  // the test.
  EXPECT_EQ(std::vector<std::string>(shell.end() - 4, shell.end()),
            (std::vector<std::string>{"echo \" vi=0\" > /proc/umap/logmpp", "echo \" vda=0\" > /proc/umap/logmpp",
                                      "echo \" pciv=0\" > /proc/umap/logmpp",
                                      "echo \" pcivfmw=0\" > /proc/umap/logmpp"}));
  // Variant 20: no CVBS flag change without the zero channel rule, SD binding threshold 0,
  // the host's standard reported for every input.
  EXPECT_EQ(bHaveCvbsVo, 1u);
  EXPECT_EQ(g_SdDispDecThreshold, 0u);
  EXPECT_EQ(dip_->chanStatus[5].word[chan_status::kReportedStd], 2u);
  // voStandard is 2 in the fixture, and any other value would give 1.
  EXPECT_EQ(g_ViStdNtsc, 0u);
}

TEST_F(InitDspTest, ForcedValuesOfTheCascadedD1Boards) {
  dip_->viType = 8;
  dip_->boardType = 3;
  dip_->aiType = 2;
  dip_->encChanCnt = 16;
  Run();
  EXPECT_EQ(dip_->boardType, 16u);
  EXPECT_EQ(dip_->aiType, 0u);
  EXPECT_EQ(dip_->decChanCnt, 16u);
  // Shows that the forced count is in place before InitDsp copies the counts; the fixture's block
  // held 0 here.
  EXPECT_EQ(g_DspChanCnt.decChanCnt, 16u);
  // Position 0 of variant 8 captures 16-31, position 1 0-15.
  EXPECT_EQ(g_pLocalChanRange, &g_DspChanRange[0]);
  EXPECT_EQ(g_DspChanRange[0].first, 16u);
  // Channel 3 lies in the range of position 1 and channel 31 in that of position 0, while 32 is
  // past both.
  EXPECT_EQ(GetChipOfChan(3), 1u);
  EXPECT_EQ(GetChipOfChan(31), 0u);
  EXPECT_EQ(GetChipOfChan(32), kNoChip);
  EXPECT_EQ(dip_->readyFlag, 1u);
}

TEST_F(InitDspTest, CountsFromTheHostAreClampedToTheirArrays) {
  dip_->encChanCnt = 40;
  dip_->dispChanCnt = 9;
  dip_->decChanCnt = 33;
  dip_->IpcChanCnt = 1000;
  // The position is clamped to 4 before it is used, so this start also runs as a further chip and
  // takes range entry 4 below.
  dip_->dspIdx = 7;
  std::string out = Run();
  EXPECT_EQ(dip_->encChanCnt, 32u);
  EXPECT_EQ(dip_->dispChanCnt, 8u);
  EXPECT_EQ(dip_->dspIdx, 4u);
  EXPECT_EQ(g_DspChanCnt.encChanCnt, 32u);
  EXPECT_EQ(g_DspChanCnt.IpcChanCnt, 32u);
  EXPECT_NE(out.find("InitDsp: encChanCnt=40 is more than 32, using 32\n"), std::string::npos);
  EXPECT_NE(out.find("InitDsp: dispChanCnt=9 is more than 8, using 8\n"), std::string::npos);
  EXPECT_NE(out.find("InitDsp: dspIdx=7 is more than 4, using 4\n"), std::string::npos);
  EXPECT_EQ(g_pLocalChanRange, &g_DspChanRange[4]);
  EXPECT_EQ(g_pLocalChanRange->count, 32u);
}

TEST_F(InitDspTest, FailedPlatformAndAnalysisStartsDoNotStopTheStart) {
  // The injected code comes back in the printed line as 0xa0018007. InitSys then reports an error,
  // and InitDsp prints it and carries on.
  plat::MpiInjectFailure("HI_MPI_VB_Init", HI_ERR_VB_NOT_CONFIG);
  plat::MpiInjectFailure("InitAnalyseParam", -1);
  std::string out = Run();
  EXPECT_NE(out.find("HI_MPI_VB_Init failed!s32Ret = 0xa0018007\n"), std::string::npos);
  EXPECT_NE(out.find("init sys err\n"), std::string::npos);
  EXPECT_NE(out.find("InitAnalyseParam init failed\n"), std::string::npos);
  EXPECT_EQ(Count(out, "***** InitDsp OK*****"), 1u);
  EXPECT_EQ(dip_->readyFlag, 1u);
}

TEST_F(InitDspTest, FurtherChipsSkipTheDisplayAndAnalysisSteps) {
  dip_->viType = 22;  // not cascaded
  dip_->dspIdx = 2;
  Run();
  std::vector<std::string> steps = Steps();
  for (const char* s : {"StopVoOutput", "DSP_recoder_init", "InitAnalyseParam"})
    EXPECT_EQ(std::count(steps.begin(), steps.end(), s), 0) << s;
  // The fixture sets the flag to 1 and leaves bSupportZeroEncode at 0, so the 0 comes from the
  // start itself.
  EXPECT_EQ(bHaveCvbsVo, 0u);  // variant 22 without the zero channel
}

TEST_F(InitDspTest, ArmBufferComesFromTheVariantsZone) {
  dip_->armNeedBufLen = 100000;
  Run();
  std::vector<plat::MmzBlock> blocks;
  // armNeedBufLen is the only field changed, so exactly one block of this name is expected.
  for (const auto& b : plat::MmzBlocks())
    if (b.name == "buf for arm") blocks.push_back(b);  // stream packing takes blocks of its own
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].zone, "ddr1");
  EXPECT_EQ(dip_->armBufAddr, blocks[0].phys);
}

TEST_F(InitDspTest, CoaxPtzThreadsStartAfterTheReadyFlag) {
  dip_->boardType = 27;
  // Position 1 is the one that calls SendAdBuildToMaster; board type 27 alone would end with the
  // thread start.
  dip_->dspIdx = 1;
  Run();
  std::vector<std::string> steps = Steps();
  // Index of the first such step, or steps.size() if there is none.
  auto at = [&](const char* s) { return std::find(steps.begin(), steps.end(), s) - steps.begin(); };
  EXPECT_LT(at("task tskDspPeriod"), at("SendCoaxPtzStart"));
  EXPECT_LT(at("SendCoaxPtzStart"), at("task tskPtzBumpPeriod"));
  EXPECT_LT(at("task tskPtzBumpPeriod"), at("SendAdBuildToMaster"));
  EXPECT_EQ(coaxPeriod[31], 1u);
}

TEST(CascadeChanMapTest, RangesAndModesByVariant) {
  // Static, which keeps the large block off the stack. The globals saved next are put back by hand
  // at the end, as this test has no fixture.
  static DspInitPara dip;
  DspInitPara* saved = g_pDspInitPara;
  g_pDspInitPara = &dip;
  DspChanCounts savedCnt = g_DspChanCnt;
  g_DspChanCnt.encChanCnt = 16;
  // A further chip of variant 1 at position 2 gets the table's range, not its own.
  dip = {};
  dip.viType = 1;
  dip.dspIdx = 2;
  InitCascadeChanMap();
  EXPECT_EQ(g_pLocalChanRange->first, 16u);
  EXPECT_EQ(g_pLocalChanRange->last, 31u);
  EXPECT_EQ(g_DspChanRange[0].count, 0u);
  EXPECT_EQ(bUseVideoCascade, 1u);
  EXPECT_EQ(g_VideoCascadeInfo[0].mode, 1u);
  EXPECT_EQ(g_VideoCascadeInfo[2].mode, 2u);
  // Display mode above 3 takes the cascade off display 1.
  dip.viType = 26;
  dip.dispMode = 4;
  InitCascadeChanMap();
  EXPECT_EQ(g_VideoCascadeInfo[1].mode, 0u);
  EXPECT_EQ(g_VideoCascadeInfo[1].voDev, 9u);
  EXPECT_EQ(g_VideoCascadeInfo[1].viChn, 33u);
  // Reversed chip order of variant 45.
  dip = {};
  dip.viType = 45;
  dip.dspIdx = 1;
  dip.reserved[reserved_word::kReverseChips] = 1;
  InitCascadeChanMap();
  EXPECT_EQ(g_pLocalChanRange->first, 24u);
  EXPECT_EQ(GetChipOfChan(0), 3u);
  // A variant without a cascade keeps only its own range.
  dip = {};
  // The encoder count is still the 16 set at the top, so channels 0 to 15 are local and 16 has no
  // chip.
  dip.viType = 23;
  InitCascadeChanMap();
  EXPECT_EQ(GetChipOfChan(15), 0u);
  EXPECT_EQ(GetChipOfChan(16), kNoChip);
  EXPECT_EQ(bUseVideoCascade, 0u);
  g_DspChanCnt = savedCnt;
  g_pDspInitPara = saved;
}

TEST(VcaChanNumTest, ByAnalysisChannelCode) {
  EXPECT_EQ(VcaChanNumFromCode(1), 1u);
  EXPECT_EQ(VcaChanNumFromCode(16), 2u);
  // The argument is a code and not a count: 2 gives 0, while 16 gives 2.
  EXPECT_EQ(VcaChanNumFromCode(2), 0u);
  EXPECT_EQ(VcaChanNumFromCode(0), 0u);
}

}  // namespace
