// The channel standard change: what it stops, sets again and restarts, in order, the
// capture size it leaves, and host command 228.
#include "vin/vi_reconfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/nosignal_img.h"
#include "core/cascade_test_sys.h"
#include "core/dispatcher.h"
#include "core/host_cmd.h"
#include "core/task_status.h"
#include "platform/dev.h"
#include "platform/mpi_vo.h"
#include "venc/enc_ctrl.h"
#include "vin/vi_board_attr.h"
#include "vin/vi_chip_dev.h"
#include "vin/vi_status.h"
#include "vin/video_std.h"
#include "vin/vin_cmds.h"
#include "vin/vin_test_calls.h"
#include "vin/vin_test_fixture.h"
#include "vin/vpss_grp.h"
#include "vout/disp_chan.h"

namespace {

// Runs the channel standard change, its SD chip request, the display field step and host command
// 228 against a platform that logs its calls. A case clears the global records, loads a board
// table, opens decoder devices and fills in the channel's record before it makes the change. It
// then compares the logged calls, the device requests and the record left behind. The logs are
// emptied after setup and just before the change, because the setup's own binds and requests would
// otherwise count as results.
constexpr uint32_t kGrp = 5;

// The records under test are globals that outlive a test, so both ends of the fixture reset them.
// The helpers build on each other: Fresh, then Start, then Feed, then Change.
class ViReconfigTest : public VinFixture {
 protected:
  void SetUp() override {
    VinFixture::SetUp();
    ResetDispRecords();
    StartSysForTest();
    plat::VoReset();
    ResetViStatusState();
    g_AdChip = {};
  }
  // The encoder records are cleared here and not in Fresh, so they carry over between the cases of
  // one test. The 64 entries are 32 main records followed by 32 sub records.
  void TearDown() override {
    Fresh();
    for (uint32_t r = 0; r < 64; ++r) {
      EncCtrl& e = encCtrl[r];
      e.VeGroup = e.VeChn = e.bEncoderMade = e.bEncOsdOn = 0;
    }
    VinFixture::TearDown();
  }
  // No channel records, decoder devices, VPSS groups or binds.
  void Fresh() {
    // The devices are closed before the next line zeroes the handles, which would otherwise be
    // lost. A handle of zero counts as not open.
    for (int fd : {g_AdChip.hdFd, g_AdChip.sdFd})
      if (fd > 0) DevClose(fd);
    g_AdChip = {};
    std::memset(viParam, 0, sizeof(viParam));
    plat::VpssReset();
    StartSysForTest();
  }
  // The board's table and decoder devices, and the channel's encoders (the sub one
  // when `sub`).
  void Start(uint32_t viType, uint32_t boardType, uint32_t chan, bool sub) {
    // The table is loaded before the channel's own fields are set, so what Start writes afterwards
    // stays.
    Board(viType, 4);
    dip_->boardType = boardType;
    dip_->reserved[reserved_word::kAdBuild] = 4;
    testing::internal::CaptureStdout();
    InitViChnAttr();
    testing::internal::GetCapturedStdout();
    // Only board type 27 gets an HD device. For the others hdFd stays zero, so Fresh has nothing
    // to close there.
    if (boardType == 27) g_AdChip.hdFd = DevOpen("/dev/tp2802dev", 2);
    g_AdChip.sdFd = DevOpen(boardType == 27 ? "/dev/tw2964dev" : "/dev/tw2968dev", 2);
    g_AdChip.sdChansPerChip = boardType == 27 ? 4 : 8;
    viParam[chan].mainVpssGrp = kGrp;
    VpssGrpCfg cfg = VpssDefaultCfg(0, 4, 1920, 1080);
    // The group has to exist before Feed binds to it. ASSERT_EQ leaves only this helper when it
    // fails, so the calling test would go on without encoder records.
    ASSERT_EQ(InitVpss(kGrp, &cfg), 0);
    EncCtrl& m = encCtrl[chan];
    m.VeGroup = m.VeChn = chan;
    m.bEncoderMade = 1;
    // A channel's sub encoder sits 32 entries after its main one, so channel 1 uses groups 1 and
    // 33. The record is filled either way, and bEncoderMade alone says whether the encoder exists.
    EncCtrl& s = encCtrl[chan + 32];
    s.VeGroup = s.VeChn = chan + 32;
    s.bEncoderMade = sub ? 1 : 0;
  }
  // The channel's main group and motion channel fed by its VI channel; fresh logs.
  void Feed(uint32_t chan) {
    // The bind sources come from the record as it stands, so any change to ViDev, ViChn or vdachan
    // must come before this call. With device 3 and channel 6 the group's source is 16/3/6, which
    // the first case expects to see unbound.
    const ViParam& p = viParam[chan];
    MPP_CHN_S vi{HI_ID_VIU, static_cast<HI_S32>(p.ViDev), static_cast<HI_S32>(p.ViChn)};
    MPP_CHN_S grp{HI_ID_VPSS, static_cast<HI_S32>(kGrp), 0}, md{HI_ID_VDA, 0, static_cast<HI_S32>(p.vdachan)};
    ASSERT_EQ(HI_MPI_SYS_Bind(&vi, &grp), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_SYS_Bind(&vi, &md), HI_SUCCESS);
    // Both binds above are in the log by now. Left there, they would break the cases that expect
    // no HI_MPI_SYS_Bind at all.
    plat::MpiClearCallLog();
    plat::BoardDevLogClear();
  }
  std::string Change(uint32_t chan, uint32_t refresh) {
    testing::internal::CaptureStdout();
    ReConfigViChnStd(chan, refresh);
    return testing::internal::GetCapturedStdout();
  }
};

// The requests one device must receive for one control code. The whole list is compared, so an
// extra or repeated request fails as surely as a missing one.
struct BoardReq {
  const char* path;
  const char* code;
  std::vector<std::string> payloads;  // in order
};

// One row: the channel before the change, then the calls, requests and record expected after it.
// oldHd is the path the channel is leaving, while vs is already the new standard.
struct StdChange {
  const char* what;
  uint32_t viType, boardType, chan;
  uint32_t sdDev, sdChn;  // the SD path's VI device and channel (the table's when 99)
  uint32_t oldHd, vs, b960H, bLossSig, refresh, sub;
  std::vector<std::string> calls;   // in this order
  std::vector<std::string> absent;  // no call starts so
  std::vector<BoardReq> requests;
  uint32_t viDev, viChn, width, height, fps;
};

TEST_F(ViReconfigTest, StopsSetsAgainAndRestartsTheChannelInOrder) {
  const StdChange cases[] = {
      {"board 37: PAL on the SD path becomes 1080P_25HZ on the HD path",
       37, 27, 1, 3, 6, 0, 13, 0, 0, 1, 1,
       {"HI_MPI_VI_SetUserPic(pic=704x576)",
        "ClearPrevImgKind(chan=1 disp=0 kind=2)", "ClearPrevImgKind(chan=1 disp=0 kind=0)",
        "ClearPrevImgKind(chan=1 disp=0 kind=1)", "ClearPrevImgKind(chan=1 disp=1 kind=2)",
        "HI_MPI_VI_DisableChn(chn=6)",
        "HI_MPI_VENC_DestroyGroup(grp=1)", "HI_MPI_VENC_DestroyGroup(grp=33)",
        "HI_MPI_SYS_UnBind(src=16/3/6 dest=9/0/6)", "HI_MPI_SYS_Bind(src=16/5/10 dest=9/0/6)",
        "HI_MPI_SYS_UnBind(src=16/3/6 dest=8/5/0)", "HI_MPI_SYS_Bind(src=16/5/10 dest=8/5/0)",
        "ReConfigMaskRGN(chan=1 hd=1)", "reConfigSmd(chan=1)", "HI_MPI_VPSS_ResetGrp(grp=5)",
        "DestroyChnOsdRgn(chan=1)", "ReConfigOsdLayout(chan=1 mode=0)", "RenderOsdLines(chan=1)",
        "HI_MPI_VI_DisableDev(dev=5)", "HI_MPI_VI_SetDevAttr(dev=5", "HI_MPI_VI_EnableDev(dev=5)",
        "HI_MPI_VI_SetChnAttr(chn=10 cap=0,0,1920x1080", "HI_MPI_VI_EnableChn(chn=10)",
        "HI_MPI_VI_SetFrameDepth(chn=10 depth=0)", "HI_MPI_VI_DisableUserPic(chn=10)",
        "HI_MPI_VENC_CreateGroup(grp=33)", "HI_MPI_VENC_CreateGroup(grp=1)"},
       {"ReconfigMD"},
       {{"/dev/tp2802dev", "0x40107414", {"00000000010000000100000001000000"}}},  // HD output on
       5, 10, 1920, 1080, 25},
      {"board 32: a PAL camera on a channel whose path switches by GPIO",
       32, 27, 0, 99, 99, 1, 2, 0, 0, 0, 0,
       {"HI_MPI_VI_SetUserPic(pic=704x576)", "HI_MPI_VI_DisableChn(chn=4)", "HI_MPI_VENC_DestroyGroup(grp=0)",
        "HI_MPI_VPSS_ResetGrp(grp=5)",
        "HI_MPI_VI_DisableDev(dev=2)", "HI_MPI_VI_SetDevAttr(dev=2", "HI_MPI_VI_EnableDev(dev=2)",
        "HI_MPI_VI_SetChnAttr(chn=4 cap=8,0,704x576", "HI_MPI_VI_EnableChn(chn=4)",
        "HI_MPI_VI_DisableUserPic(chn=4)", "HI_MPI_VENC_CreateGroup(grp=0)"},
       {"HI_MPI_SYS_Bind", "HI_MPI_SYS_UnBind", "ClearPrevImgKind", "ReConfigMaskRGN",
        "HI_MPI_VENC_DestroyGroup(grp=32)", "HI_MPI_VENC_CreateGroup(grp=32)"},
       {{"/dev/tp2802dev", "0x40107414", {"00000000000000000000000001000000"}},  // HD output off
        {"/dev/zevio", "0x40025a01", {"0f50"}},                               // GPIO 15.5 to the SD level
        {"/dev/tw2964dev", "0x40107414", {"00000000030000000100000002000000"}},  // SD input 3 on
        {"/dev/tw2964dev", "0x40107410", {"00000000000000000200000000000000"}}},  // PAL to chip 0 input 0
       2, 4, 704, 576, 25},
      {"board 4: an SD chip's channel goes from PAL to 960H NTSC without signal",
       4, 16, 2, 99, 99, 0, 1, 1, 1, 0, 0,
       {"HI_MPI_VI_SetUserPic(pic=704x576)", "ReconfigMD(chan=2)", "HI_MPI_VI_DisableChn(chn=6)",
        "HI_MPI_VENC_DestroyGroup(grp=2)", "HI_MPI_VI_SetChnAttr(chn=6", "HI_MPI_VI_SetChnMinorAttr(chn=6",
        "HI_MPI_VI_EnableChn(chn=6)", "HI_MPI_VI_EnableUserPic(chn=6)", "HI_MPI_VENC_CreateGroup(grp=2)"},
       {"ClearPrevImgKind", "HI_MPI_VI_DisableDev", "HI_MPI_SYS_Bind", "HI_MPI_VPSS_ResetGrp",
        "HI_MPI_VENC_DestroyGroup(grp=34)"},
       {{"/dev/tw2968dev", "0x40107410", {"00000000020000000100000000000000"}}},  // NTSC to input 2
       0, 6, 960, 480, 30},
  };
  // The first two cases switch path, SD to HD and HD to SD, and the third stays on SD. That is why
  // only the third expects no VI device restart and no group reset.
  for (const StdChange& c : cases) {
    SCOPED_TRACE(c.what);
    // This also drops VPSS group 5 of the previous case, which Start makes again under the same
    // number.
    Fresh();
    Start(c.viType, c.boardType, c.chan, c.sub);
    // A lost input shows the no-signal picture built at start.
    g_NosignalImg.frame.stVFrame.u32Width = 704;
    // Each case expects this size back as HI_MPI_VI_SetUserPic(pic=704x576).
    g_NosignalImg.frame.stVFrame.u32Height = 576;
    ViParam& p = viParam[c.chan];
    // Moves the channel to the SD path's device and channel, so that the first case starts on 3/6
    // and must end on the table's 5/10.
    if (c.sdDev != 99) {
      p.sdViDev = p.ViDev = c.sdDev;
      p.sdViChn = p.ViChn = p.vdachan = c.sdChn;
    }
    // Comes after the override above, since it binds from the current ViDev and ViChn.
    Feed(c.chan);
    // The old path is kept although vs below is already new. This mismatch is what makes the
    // change a path switch: in the first case bHdMode is 0 while standard 13 is HD.
    p.bHdMode = c.oldHd;
    p.vs = c.vs;  // as the detection stores them before the change
    p.fps = VideoStdOf(c.vs).fps;
    p.sizeClass = VideoStdOf(c.vs).sizeClass;
    p.b960H = c.b960H;
    p.bLossSig = c.bLossSig;
    // The refresh flag also turns the main encoder's OSD on, so the case that asks for a refresh
    // has OSD regions to destroy and lay out again.
    encCtrl[c.chan].bEncOsdOn = c.refresh;
    Change(c.chan, c.refresh);
    ExpectCallOrder(c.calls);
    for (const std::string& a : c.absent) {
      // rfind with position 0 matches only at the start of a line, so this is a prefix test. An
      // entry HI_MPI_SYS_Bind therefore does not match a HI_MPI_SYS_UnBind line.
      for (const std::string& l : plat::MpiCallLog()) EXPECT_NE(l.rfind(a, 0), 0u) << l;
    }
    for (const BoardReq& r : c.requests) {
      EXPECT_EQ(BoardRequests(r.path, r.code), r.payloads) << r.path << " " << r.code;
    }
    EXPECT_EQ(p.ViDev, c.viDev);
    EXPECT_EQ(p.ViChn, c.viChn);
    EXPECT_EQ(p.bHdMode, VideoStdOf(c.vs).bHd);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.fps, c.fps);
    // The encoders learn the new input, and the main group is fed by the VI channel.
    EXPECT_EQ(encCtrl[c.chan].inWidth, c.width);
    // The sub record must take the new size even when no sub encoder was made. The second case has
    // none and still expects a height of 576 here.
    EXPECT_EQ(encCtrl[c.chan + 32].inHeight, c.height);
    EXPECT_EQ(encCtrl[c.chan].vs, c.vs);
    MPP_CHN_S src = SourceOf(HI_ID_VPSS, kGrp, 0);
    EXPECT_EQ(src.s32DevId, static_cast<HI_S32>(c.viDev));
    EXPECT_EQ(src.s32ChnId, static_cast<HI_S32>(c.viChn));
  }
  // The picture is a global that Fresh does not touch, so it is put back for the tests that
  // follow.
  g_NosignalImg = NoSignalPicture{};
}

// The standard request of an SD channel counts the chip and input from the SD chips'
// channel count, whatever the board table says of the channel's SD input.
TEST_F(ViReconfigTest, SdStandardGoesToTheCountedChipAndInput) {
  // With four inputs per chip, channel 5 gives chip 5 / 4 = 1 and input 5 % 4 = 1. With eight,
  // channel 3 stays on chip 0, input 3. At position 1 the count starts at channel 8, so channel 10
  // is input 2, and the chip is the record's sdChipIdx.
  const struct {
    const char* what;
    uint32_t viType, chanCnt, dspIdx, chan, sdChipIdx, per;
    const char* payload;  // chip, input, vs 2, 0
  } cases[] = {
      {"board 32: chip chan / 4, input chan % 4", 32, 8, 0, 5, 0, 4, "01000000010000000200000000000000"},
      {"board 37: eight per chip", 37, 8, 0, 3, 0, 8, "00000000030000000200000000000000"},
      {"board 33 at position 1: chip sdChipIdx, input counted from channel 8", 33, 16, 1, 10, 1, 4,
       "01000000020000000200000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Board(c.viType, c.chanCnt, c.dspIdx);
    testing::internal::CaptureStdout();
    InitViChnAttr();
    testing::internal::GetCapturedStdout();
    g_AdChip.sdFd = DevOpen("/dev/tw2964dev", 2);
    g_AdChip.sdChansPerChip = c.per;
    ViParam& p = viParam[c.chan];
    p.bHdMode = 0;
    p.pathGpio = 0;
    p.vs = 2;
    p.sdChipIdx = c.sdChipIdx;
    // No expected payload holds a 7, so a request built from either of these fields would fail the
    // comparison.
    p.sdAdChip = 7, p.sdAdChn = 7;  // not what the request takes
    plat::BoardDevLogClear();
    // Called directly rather than through ReConfigViChnStd, so no VPSS group, bind or encoder
    // needs to be set up.
    ReConfigVi(c.chan);
    EXPECT_EQ(BoardRequests("/dev/tw2964dev", "0x40107410"), std::vector<std::string>{c.payload});
  }
}

TEST_F(ViReconfigTest, SingleWindowDisplaysTakeBothFieldsOnlyForTheOutputStandard) {
  Board(4, 4);
  dip_->dispChanCnt = 4;  // PAL output
  ViParam& p = viParam[0];
  // Display 1 shows the channel in a one-window layout too, yet no case expects a call for it,
  // because the step starts at display 2.
  p.bShowOnDisp[1] = p.bShowOnDisp[2] = p.bShowOnDisp[3] = 1;
  p.voDev[2] = 2, p.voChn[2] = 5;
  p.voDev[3] = 3, p.voChn[3] = 1;
  for (uint32_t d = 1; d <= 3; ++d) g_DispChanParam[d].winCnt = 1;  // one-window layouts
  // Against PAL output, standard 2 gives field value 2 (both fields) and standard 1 gives value 1
  // (bottom field).
  const struct {
    uint32_t vs;
    bool fail;
    std::vector<std::string> calls;
    const char* line;
  } cases[] = {
      {2, false, {"HI_MPI_VO_SetChnField(dev=2 chn=5 field=2)", "HI_MPI_VO_SetChnField(dev=3 chn=1 field=2)"}, ""},
      {1, false, {"HI_MPI_VO_SetChnField(dev=2 chn=5 field=1)", "HI_MPI_VO_SetChnField(dev=3 chn=1 field=1)"}, ""},
      // A refusal ends the step: display 3 keeps its field mode.
      {2, true, {"HI_MPI_VO_SetChnField(dev=2 chn=5 field=2)"}, "HI_MPI_VO_SetChnField VO_FIELD_BOTH line:"},
      {1, true, {"HI_MPI_VO_SetChnField(dev=2 chn=5 field=1)"}, "HI_MPI_VO_SetChnField VO_FIELD_BOTTOM line:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "vs " << c.vs << (c.fail ? " refused" : ""));
    p.vs = c.vs;
    // The cases share one setup without Fresh, so the log has to be emptied each time or earlier
    // calls would add up.
    plat::MpiClearCallLog();
    // The refusal meets the call for display 2, the first one made, so a missing call for display
    // 3 shows that the step stopped.
    if (c.fail) plat::MpiInjectFailure("HI_MPI_VO_SetChnField", 0x1234);
    testing::internal::CaptureStdout();
    RefreshViFieldMode(0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(CallsNamed({"HI_MPI_VO_SetChnField"}), c.calls);
    EXPECT_EQ(out.rfind(c.line, 0), 0u) << out;
    if (c.fail) {
      EXPECT_NE(out.find(" dev 2 failed with 0x1234 !\n"), std::string::npos) << out;
    }
  }
}

// Host command 228: which boards and channels it reaches, and what it leaves.
TEST_F(ViReconfigTest, Command228SelectsTheSdWidth) {
  // The first three rows are channels the command must leave alone. The others set the flag and
  // send the chip request, and all of those but the HD channel restart as well.
  const struct {
    const char* what;
    uint32_t viType, chan, param, vs, bHdMode, ownerChip;
    uint32_t b960H;                   // afterwards
    std::vector<std::string> req;     // 960H requests on the SD or HD device
    bool restarts;                    // the channel's VI channel is stopped and started again
    uint32_t width;
  } cases[] = {
      {"board 25 does nothing", 25, 1, 1, 2, 0, 0, 0, {}, false, 0},
      {"another chip's channel", 4, 1, 1, 2, 0, 1, 0, {}, false, 0},
      {"closed channel", 31, 1, 1, 2, 0, 0, 0, {}, false, 0},
      {"SD board: 960H", 4, 1, 1, 2, 0, 0, 1, {"00000000010000000100000000000000"}, true, 960},
      {"SD board: any other value means 704", 4, 1, 2, 2, 0, 0, 0, {"00000000010000000200000000000000"}, true, 704},
      {"TVI board, HD channel: flag and chip request only", 47, 1, 1, 6, 1, 0, 1,
       {"00000000010000000100000000000000"}, false, 0},
      {"TVI board, SD channel: restarted at 960", 47, 1, 1, 2, 0, 0, 1, {"00000000010000000100000000000000"},
       true, 960},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Board(c.viType, 4);
    // The row is picked by its label, so renaming the label changes the setup. The std::string
    // makes this a comparison of text and not of pointers. Mask 0x2 is bit 1, which closes channel
    // 1.
    dip_->reserved[reserved_word::kChanMask] = c.what == std::string("closed channel") ? 0x2 : 0;
    dip_->boardType = c.viType == 47 ? 30 : 16;
    testing::internal::CaptureStdout();
    InitViChnAttr();
    testing::internal::GetCapturedStdout();
    const bool tvi = c.viType == 47;
    // Only one of the two devices is opened, and the request check below reads that same one.
    if (tvi) g_AdChip.hdFd = DevOpen("/dev/tvidev", 2);
    else g_AdChip.sdFd = DevOpen("/dev/tw2968dev", 2);
    g_AdChip.sdChansPerChip = 8;
    ViParam& p = viParam[c.chan];
    p.ownerChip = c.ownerChip;
    p.vs = c.vs;
    p.bHdMode = c.bHdMode;
    p.bLossSig = 1;
    p.bStaticMode = 1;
    // Starting from zero, a width of 960 or 704 afterwards can only come from the restart.
    p.width = 0;
    p.height = 576;
    plat::MpiClearCallLog();
    plat::BoardDevLogClear();
    uint32_t param = c.param;
    testing::internal::CaptureStdout();
    ChanCfgMutex().lock();  // the dispatcher holds it around every handler
    const int32_t r = HostSetViChanMode(c.chan, &param, nullptr);
    ChanCfgMutex().unlock();
    testing::internal::GetCapturedStdout();
    // The handler reports success in every row, including those where it changes nothing.
    EXPECT_EQ(r, HOST_CMD_OK);
    // The value is recorded as received, even for a channel the command skips. A parameter of 2 is
    // stored as 2 although b960H becomes 0. For channel 1 the block is 132 + 1 = 133.
    EXPECT_EQ(g_TaskStatus[132 + c.chan].pos[91], c.param);
    EXPECT_EQ(p.b960H, c.b960H);
    EXPECT_EQ(BoardRequests(tvi ? "/dev/tvidev" : "/dev/tw2968dev", "0x40107413"), c.req);
    // Stop and start are checked separately, so a channel that was stopped but not set up again
    // would fail.
    EXPECT_EQ(!CallsNamed({"HI_MPI_VI_DisableChn"}).empty(), c.restarts);
    EXPECT_EQ(!CallsNamed({"HI_MPI_VI_SetChnAttr"}).empty(), c.restarts);
    if (c.restarts) {
      EXPECT_EQ(p.width, c.width);
    }
  }
}

}  // namespace
