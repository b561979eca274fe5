// The mux reconfiguration of the HD-TVI boards: per mix the decoder chip request, the
// slots, the input geometry and the VI and VPSS settings it leaves; the register steps
// that go with a change of input kind.
#include "vin/vi_mux.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cascade_test_sys.h"
#include "platform/dev.h"
#include "platform/mpi_sys_reg.h"
#include "venc/enc_ctrl.h"
#include "vin/vi_board_attr.h"
#include "vin/vi_chip_dev.h"
#include "vin/vi_status.h"
#include "vin/vin_start.h"
#include "vin/vin_test_calls.h"
#include "vin/vin_test_fixture.h"
#include "vin/vpss_grp.h"

namespace {

// Runs the mux code against a simulated board and checks the requests, register values and media
// calls it leaves in the logs. Start builds a running board, Ports sets what the decoder chip
// reports, and Mix joins both with one call of upDate_ViDev. The order is fixed: Start wipes the
// port status and the logs, so ports, marks and device state are set after it. Since tpBuild,
// g_AdChip and the channel tables are global, SetUp and TearDown put them back between tests.
class ViMuxTest : public VinFixture {
 protected:
  void SetUp() override {
    VinFixture::SetUp();
    g_AdChip = {};
    tpBuild = 0;
    plat::SysRegReset();
  }
  void TearDown() override {
    // Closed before g_AdChip is cleared, as the descriptor is lost after that.
    if (g_AdChip.hdFd > 0) DevClose(g_AdChip.hdFd);
    g_AdChip = {};
    tpBuild = 0;
    std::memset(HdChanStat, 0, sizeof(HdChanStat));
    // Covers the main records and the second ones at chan + 32, so no encoder seems to be made
    // when the next test begins.
    for (uint32_t r = 0; r < 64; ++r) encCtrl[r].VeGroup = encCtrl[r].VeChn = encCtrl[r].bEncoderMade = 0;
    VinFixture::TearDown();
  }
  // A TVI board as the start-up leaves it: the board table, every channel's main
  // group (group = channel) fed by its VI channel, and its main encoder.
  void Start(uint32_t viType, uint32_t chans) {
    std::memset(viParam, 0, sizeof(viParam));
    std::memset(viDev_Info, 0, sizeof(viDev_Info));
    std::memset(HdChanStat, 0, sizeof(HdChanStat));
    if (g_AdChip.hdFd > 0) DevClose(g_AdChip.hdFd);
    g_AdChip = {};
    plat::VpssReset();
    StartSysForTest();
    Board(viType, chans);
    dip_->boardType = 30;
    // Captured and thrown away to keep the start-up messages out of the test output.
    testing::internal::CaptureStdout();
    InitViChnAttr();
    testing::internal::GetCapturedStdout();
    // SendMux sends nothing without an open descriptor, so the request checks depend on this.
    g_AdChip.hdFd = DevOpen("/dev/tvidev", 2);
    for (uint32_t c = 0; c < chans; ++c) {
      ViParam& p = viParam[c];
      // Group and channel share a number, which lets the tests look up a channel's VPSS source by
      // its channel number.
      p.mainVpssGrp = c;
      VpssGrpCfg cfg = VpssDefaultCfg(0, 4, 1920, 1080);
      ASSERT_EQ(InitVpss(c, &cfg), 0);
      MPP_CHN_S vi{HI_ID_VIU, static_cast<HI_S32>(p.ViDev), static_cast<HI_S32>(p.ViChn)};
      MPP_CHN_S grp{HI_ID_VPSS, static_cast<HI_S32>(c), 0};
      // ReconfigMuxVitoVpss needs an existing source to unbind; without this binding it would fail
      // before making the new one.
      ASSERT_EQ(HI_MPI_SYS_Bind(&vi, &grp), HI_SUCCESS);
      encCtrl[c].VeGroup = encCtrl[c].VeChn = c;
    }
    // The logs are emptied last, so a test sees only the calls made by the step it checks.
    plat::MpiClearCallLog();
    plat::BoardDevLogClear();
  }
  // The mix detection's call for device `dev` of board 47 whose chip 0 reports `ports`.
  void Mix(const uint32_t (&ports)[4][2], uint32_t mode, uint32_t dev) {
    Start(47, 8);
    Ports(ports);
    // UpdateViParam skips devices without this mark, and the channels would then keep their
    // start-up geometry.
    viDev_Info[dev].bModeChanged = 1;
    testing::internal::CaptureStdout();
    upDate_ViDev(mode, dev);
    testing::internal::GetCapturedStdout();
  }
  // Ports 0-3 of HD chip 0: {loss, vs}.
  void Ports(const uint32_t (&p)[4][2]) {
    for (uint32_t k = 0; k < 4; ++k) HdChanStat[k] = {p[k][0], p[k][1], 0, 2, 0};
  }
};

// A width of 0 marks a channel that must stay where it was: only its device and VI channel are
// compared, not its size or its VPSS source.
struct ChanGeo {
  uint32_t chan, viDev, viChn, width, height;
};

// One mix with the state and the calls it must leave. The payload is path, chip, port, number of
// inputs and style, one byte each in hex. The entries of absent are compared with the start of
// each logged call.
struct MuxCase {
  const char* what;
  uint32_t ports[4][2];  // HD chip 0: {loss, vs}
  uint32_t mode, dev;
  const char* muxReq;                 // AD_SET_MUX_MODE payload, "" none
  uint32_t slots[4];
  uint32_t workMode, bHdDev;
  std::vector<ChanGeo> geo;
  std::vector<std::string> calls;     // in this order
  std::vector<std::string> absent;
};

// The first case shows the whole path. Code 0x10000 gives device 2 the pair 2 and 3, and an even
// device on model 47 uses style 10, so the request is 01 00 02 02 0a. The slots then map to VI
// channels 4 * 2 = 8 and 9. In the four-input case port 2 has no signal but still gets its size,
// because UpdateViParam looks at the standard and not at the loss. Its old mode had two inputs, so
// channel 10 must not be stopped.
TEST_F(ViMuxTest, EachMixReprogramsTheChipAndRestartsTheDeviceWithItsGeometry) {
  // Board 47 as the table starts it: devices 2 and 3 carry channels 2, 3 and 0, 1 of
  // HD chip 0, each with two inputs (VI channels 8, 9 and 12, 13).
  const MuxCase cases[] = {
      {"two HD inputs on their fixed pair", {{1, 6}, {1, 6}, {0, 6}, {0, 7}}, 0x10000, 2, "010002020a",
       {2, 3, 255, 255}, 1, 1,
       {{2, 2, 8, 1280, 720}, {3, 2, 9, 1280, 720}},
       {"HI_MPI_VI_DisableChn(chn=8)", "HI_MPI_VI_DisableChn(chn=9)", "HI_MPI_VI_DisableDev(dev=2)",
        "HI_MPI_VI_SetDevAttr(dev=2 intf=", "HI_MPI_VI_EnableDev(dev=2)",
        "HI_MPI_VI_SetChnAttr(chn=8 cap=0,0,1280x720", "HI_MPI_VPSS_SetChnMode(grp=2 chn=0 mode=0 1280x720",
        "HI_MPI_SYS_Bind(src=16/2/8 dest=8/2/0)", "HI_MPI_VENC_CreateGroup(grp=2)",
        "HI_MPI_VI_SetChnAttr(chn=9 cap=0,0,1280x720", "HI_MPI_VPSS_SetChnMode(grp=3 chn=0 mode=0 1280x720",
        "HI_MPI_SYS_Bind(src=16/2/9 dest=8/3/0)", "HI_MPI_VENC_CreateGroup(grp=3)"},
       {"HI_MPI_VI_EnableChn"}},  // the detection enables them once it stores the standard
      {"four SD inputs on the even device", {{0, 1}, {0, 1}, {1, 1}, {0, 1}}, 0x50000, 2, "020001040b",
       {0, 1, 2, 3}, 2, 0,
       {{0, 2, 8, 704, 480}, {1, 2, 9, 704, 480}, {2, 2, 10, 704, 480}, {3, 2, 11, 704, 480}},
       {"HI_MPI_VI_DisableChn(chn=8)", "HI_MPI_VI_DisableChn(chn=9)", "HI_MPI_VI_DisableDev(dev=2)",
        "HI_MPI_VI_SetDevAttr(dev=2", "HI_MPI_VI_SetChnAttr(chn=8", "HI_MPI_SYS_Bind(src=16/2/8 dest=8/0/0)",
        "HI_MPI_VI_SetChnAttr(chn=9", "HI_MPI_VI_SetChnAttr(chn=10", "HI_MPI_VI_SetChnAttr(chn=11",
        "HI_MPI_SYS_Bind(src=16/2/11 dest=8/3/0)"},
       {"HI_MPI_VI_DisableChn(chn=10)"}},
      {"four inputs leave the odd device empty", {{0, 1}, {0, 1}, {1, 1}, {0, 1}}, 0x50000, 3, "",
       {255, 255, 255, 255}, 1, 0,
       {{0, 3, 12, 0, 0}},
       {},
       {"HI_MPI_VI_", "HI_MPI_SYS_Bind"}},
      {"two SD cameras on ports 1 and 3 take the even device", {{0, 6}, {0, 2}, {1, 6}, {0, 2}}, 0x30005, 2,
       "0200010209", {1, 3, 255, 255}, 1, 0,
       {{1, 2, 8, 704, 576}, {3, 2, 9, 704, 576}},
       {"HI_MPI_VI_DisableChn(chn=8)", "HI_MPI_VI_DisableChn(chn=9)", "HI_MPI_VI_DisableDev(dev=2)",
        "HI_MPI_VI_SetChnAttr(chn=8", "HI_MPI_SYS_Bind(src=16/2/8 dest=8/1/0)", "HI_MPI_VI_SetChnAttr(chn=9",
        "HI_MPI_SYS_Bind(src=16/2/9 dest=8/3/0)"},
       {}},
      {"one HD camera and the last lost port take the odd device", {{0, 7}, {0, 2}, {1, 7}, {0, 2}}, 0x20001, 3,
       "0100010206", {0, 2, 255, 255}, 1, 1,
       {{0, 3, 12, 1280, 720}, {2, 3, 13, 1280, 720}},
       {"HI_MPI_VI_DisableChn(chn=12)", "HI_MPI_VI_DisableChn(chn=13)", "HI_MPI_VI_DisableDev(dev=3)",
        "HI_MPI_VI_SetChnAttr(chn=12 cap=0,0,1280x720", "HI_MPI_SYS_Bind(src=16/3/12 dest=8/0/0)",
        "HI_MPI_VI_SetChnAttr(chn=13 cap=0,0,1280x720", "HI_MPI_SYS_Bind(src=16/3/13 dest=8/2/0)"},
       {}},
  };
  // Each case starts the board afresh through Mix, so no slots or modes carry over from the one
  // before.
  for (const MuxCase& c : cases) {
    SCOPED_TRACE(c.what);
    Mix(c.ports, c.mode, c.dev);
    const auto req = BoardRequests("/dev/tvidev", "0x40057421");
    // An empty payload stands for no request at all, as for the odd device of a four-input mix.
    EXPECT_EQ(req, *c.muxReq ? std::vector<std::string>{c.muxReq} : std::vector<std::string>{});
    const ViDevInfo& di = viDev_Info[c.dev];
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(di.slotChan[k], c.slots[k]) << "slot " << k;
    EXPECT_EQ(di.viWorkMode, c.workMode);
    EXPECT_EQ(di.bHdDev, c.bHdDev);
    // The mark is cleared at the end of ReConfigMuxVi. The case without a request returns earlier,
    // so its mark is still set.
    EXPECT_EQ(di.bModeChanged, *c.muxReq ? 0u : 1u);
    for (const ChanGeo& g : c.geo) {
      SCOPED_TRACE(testing::Message() << "chan " << g.chan);
      const ViParam& p = viParam[g.chan];
      EXPECT_EQ(p.ViDev, g.viDev);
      EXPECT_EQ(p.ViChn, g.viChn);
      if (g.width) {
        EXPECT_EQ(p.width, g.width);
        EXPECT_EQ(p.height, g.height);
        // The encoder's input width has to follow viParam, which shows that SetEncViSrcParam was
        // called for this channel.
        EXPECT_EQ(encCtrl[g.chan].inWidth, g.width);
        // Asks which VI channel now feeds the group, so a group left on its old source is caught
        // even if a bind call was logged.
        const MPP_CHN_S src = SourceOf(HI_ID_VPSS, static_cast<HI_S32>(g.chan), 0);
        EXPECT_EQ(src.s32DevId, static_cast<HI_S32>(g.viDev));
        EXPECT_EQ(src.s32ChnId, static_cast<HI_S32>(g.viChn));
      }
    }
    ExpectCallOrder(c.calls);
    for (const std::string& a : c.absent) {
      // rfind with position 0 returns 0 only if the line starts with the text, so this is a test
      // for a prefix.
      for (const std::string& l : plat::MpiCallLog()) EXPECT_NE(l.rfind(a, 0), 0u) << l;
    }
  }
}

// The order of the output requests matters here. Device 3 must switch its SD port 2 off before its
// HD port 1 comes on, and device 2 with four inputs must do the opposite.
TEST_F(ViMuxTest, OutputsFollowTheDeviceSide) {
  // The HD side for an odd device of a two-input mix, the SD side for four inputs.
  const struct {
    uint32_t ports[4][2];
    uint32_t mode, dev;
    std::vector<std::string> outputs;  // AD_VIDEO_OUT_CTRL: chip, port, on, kind (1 HD, 2 SD)
    const char* gpio;
  } cases[] = {
      {{{0, 7}, {0, 2}, {1, 7}, {0, 2}}, 0x20001, 3,
       {"00000000020000000000000002000000", "00000000010000000100000001000000"}, "08c0"},  // 8.4 at the HD level
      {{{0, 1}, {0, 1}, {0, 1}, {0, 1}}, 0x50000, 2,
       {"00000000020000000000000001000000", "00000000010000000100000002000000"}, "0850"},  // 8.5 at the SD level
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.mode);
    Mix(c.ports, c.mode, c.dev);
    EXPECT_EQ(BoardRequests("/dev/tvidev", "0x40107414"), c.outputs);
    // Exactly one GPIO write is expected, with the level of the side that was switched on.
    EXPECT_EQ(BoardRequests("/dev/zevio", "0x40025a01"), std::vector<std::string>({c.gpio}));
  }
}

// Device 2 is restarted with channels 0 and 1 while its pair, device 3, is put in different
// states. The pair's VI channels start at 2 * 3 = 6. The four-input case shares no channel with
// device 2 and is stopped all the same, whereas a two-input pair with channels 2 and 3 keeps
// running.
TEST_F(ViMuxTest, Model48StopsThePairDeviceWhenItCarriesOneOfTheChannels) {
  const struct {
    const char* what;
    uint32_t pairMode;
    uint32_t pairSlots[4];
    std::vector<std::string> pairStops;  // before device 2's own channels
  } cases[] = {
      {"one input, slot A is channel 1", 0, {1, 255, 255, 255},
       {"HI_MPI_VI_DisableChn(chn=6)", "HI_MPI_VI_DisableDev(dev=3)"}},
      {"two inputs, slot B is channel 1", 1, {3, 1, 255, 255},
       {"HI_MPI_VI_DisableChn(chn=6)", "HI_MPI_VI_DisableChn(chn=7)", "HI_MPI_VI_DisableDev(dev=3)"}},
      {"four inputs", 2, {8, 9, 10, 11},
       {"HI_MPI_VI_DisableChn(chn=6)", "HI_MPI_VI_DisableChn(chn=7)", "HI_MPI_VI_DisableChn(chn=8)",
        "HI_MPI_VI_DisableChn(chn=9)", "HI_MPI_VI_DisableDev(dev=3)"}},
      {"two inputs of other channels", 1, {2, 3, 255, 255}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(48, 16);
    Ports({{0, 6}, {0, 6}, {0, 6}, {0, 6}});
    ViDevInfo& pair = viDev_Info[3];
    // Set after Start, which would otherwise overwrite the pair's mode and slots with those of the
    // board table.
    pair.viWorkMode = c.pairMode;
    std::memcpy(pair.slotChan, c.pairSlots, sizeof(pair.slotChan));
    viDev_Info[2].bModeChanged = 1;
    testing::internal::CaptureStdout();
    // Called directly, without upDate_ViDev, so the slots of device 2 are those from the board
    // table.
    ReConfigMuxVi(2, 0, 1, 1, 0x10000);
    testing::internal::GetCapturedStdout();
    // The pair's stops must come before the device's own, so the expected list is built in that
    // order and compared as a whole.
    std::vector<std::string> want = c.pairStops;
    for (const char* own :
         {"HI_MPI_VI_DisableChn(chn=4)", "HI_MPI_VI_DisableChn(chn=5)", "HI_MPI_VI_DisableDev(dev=2)"})
      want.push_back(own);
    EXPECT_EQ(CallsNamed({"HI_MPI_VI_DisableChn", "HI_MPI_VI_DisableDev"}), want);
    EXPECT_EQ(viParam[0].ViChn, 4u);  // model 48 numbers two inputs 2d and 2d + 1
    EXPECT_EQ(viParam[1].ViChn, 5u);
  }
}

// Covers what only model 46 does: unbinding and rebinding channels by way, and switching the image
// enhancement with the picture kind. VI channels 4 and 6 are the two inputs of device 1, since
// this model counts 4 * d and 4 * d + 2.
TEST_F(ViMuxTest, Model46RebindsByWayAndEnhancesOnlyHdPictures) {
  Start(46, 4);
  // Only the port number depends on this here; the slots and the style are the same for the other
  // builds.
  tpBuild = 2;
  Ports({{0, 6}, {0, 6}, {0, 2}, {0, 2}});
  // Device 1 carries channels 0 and 1 on VI channels 4 and 6, bound by way.
  ASSERT_EQ(HI_MPI_VI_ChnBind(4, 1, 0), HI_SUCCESS);
  // These bindings give GetChnBind something to report; the log lines checked below come from
  // them. The call log is then cleared so that they are not mistaken for the rebinding.
  ASSERT_EQ(HI_MPI_VI_ChnBind(6, 1, 1), HI_SUCCESS);
  plat::MpiClearCallLog();
  viDev_Info[1].bModeChanged = 1;
  testing::internal::CaptureStdout();
  upDate_ViDev(0x10000, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  // Build 2 numbers the HD ports from 1: device 1's port 0 becomes 1.
  EXPECT_EQ(BoardRequests("/dev/tvidev", "0x40057421"), std::vector<std::string>({"0100010205"}));
  // The old device and way must be logged, which works only if the binding is read before it is
  // removed.
  EXPECT_NE(out.find("A viChn = 4  bind mode  videv = 1,ViWay = 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("B viChn = 6  bind mode  videv = 1,ViWay = 1\n"), std::string::npos) << out;
  // For each input the order is disable, read, unbind. The device is disabled only after both, and
  // each channel is bound again before its attributes are set.
  ExpectCallOrder({"HI_MPI_VI_DisableChn(chn=4)", "HI_MPI_VI_GetChnBind(chn=4)", "HI_MPI_VI_ChnUnBind(chn=4)",
                   "HI_MPI_VI_DisableChn(chn=6)", "HI_MPI_VI_GetChnBind(chn=6)", "HI_MPI_VI_ChnUnBind(chn=6)",
                   "HI_MPI_VI_DisableDev(dev=1)", "HI_MPI_VI_ChnBind(chn=4 dev=1 way=0)",
                   "HI_MPI_VI_SetChnAttr(chn=4", "HI_MPI_VPSS_SetGrpAttr(grp=0 ie=1",
                   "HI_MPI_VI_ChnBind(chn=6 dev=1 way=1)", "HI_MPI_VI_SetChnAttr(chn=6",
                   "HI_MPI_VPSS_SetGrpAttr(grp=1 ie=1"});
  EXPECT_EQ(viParam[0].ViChn, 4u);
  EXPECT_EQ(viParam[1].ViChn, 6u);
  // An SD picture switches the enhancement off.
  viParam[2].bHdMode = 0;
  plat::MpiClearCallLog();
  EXPECT_EQ(setVpssParam(2), 0);
  EXPECT_EQ(CallsNamed({"HI_MPI_VPSS_SetGrpAttr"}),
            std::vector<std::string>({"HI_MPI_VPSS_SetGrpAttr(grp=2 ie=0 nr=1)"}));
}

// Gives two devices filled slots but marks only device 0, and closes one of its channels. Only
// channel 8 may change.
TEST_F(ViMuxTest, UpdateViParamLeavesUnmarkedDevicesAndClosedSlots) {
  Board(48, 16);
  const uint32_t vs19 = 19;  // HF720P_50HZ: a half-width capture, taken as the table has it
  for (uint32_t c = 0; c < 16; ++c) {
    HdChanStat[c] = {0, vs19, 0, 2, 0};
    // 99 matches no device or VI channel that this test expects, so a value still at 99 proves
    // that the channel was not touched.
    viParam[c].ViDev = viParam[c].ViChn = 99;
  }
  viDev_Info[0] = {};
  viDev_Info[0].bModeChanged = 1;
  const uint32_t s0[4] = {8, 9, 255, 255};
  std::memcpy(viDev_Info[0].slotChan, s0, sizeof(s0));
  viDev_Info[1].bModeChanged = 0;  // names channels 10 and 11, not marked
  const uint32_t s1[4] = {10, 11, 255, 255};
  std::memcpy(viDev_Info[1].slotChan, s1, sizeof(s1));
  viParam[9].bClosed = 1;
  testing::internal::CaptureStdout();
  // The method is called alone; nothing is stopped or started, which leaves only the table updates
  // to check.
  UpdateViParam(0x60000);  // bit 17: a two-input mix on model 48
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(viParam[8].ViDev, 0u);
  EXPECT_EQ(viParam[8].ViChn, 0u);
  EXPECT_EQ(viParam[8].width, 640u);
  EXPECT_EQ(viParam[8].height, 720u);
  EXPECT_EQ(viParam[8].fps, 50u);
  EXPECT_EQ(viParam[8].sizeClass, 2u);
  EXPECT_EQ(encCtrl[8].inWidth, 640u);
  EXPECT_EQ(viParam[9].ViChn, 99u);   // closed
  EXPECT_EQ(viParam[10].ViChn, 99u);  // device not marked
  EXPECT_EQ(viDev_Info[0].bModeChanged, 1u);  // the caller clears it
  // The message contains a source line number, so it is cut out of the output itself: the text
  // before it is 19 characters long and the number ends at the first comma.
  EXPECT_EQ(out, "UpdateViParam line " + out.substr(19, out.find(',') - 19) +
                     ", chan = 8  Videv = 0 ViChn = 0,vs = 19 viw = 640,viH = 720\n");
  // Models 46 and 47 take only the named codes.
  Board(47, 8);
  // With the mark set, only the test of the code can make the call return early. 0x60000 has bit
  // 17 but not bit 16, so it fails the mask of 0x30000.
  viDev_Info[0].bModeChanged = 1;
  testing::internal::CaptureStdout();
  UpdateViParam(0x60000);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Checks the register writes by reading the values back. The scan-mode address for VI channel 2 is
// 0x20590300 + 2 * 0x2000 = 0x20594300.
TEST_F(ViMuxTest, RegisterStepsOfAChangeOfInputKind) {
  Board(46, 4);
  // Scan mode: only on double-WD1 boards; bit 7 of the VI channel's register.
  SetScanMode(2, 0);
  // Without the double-WD1 flag the register must not even be read.
  EXPECT_TRUE(CallsNamed({"HI_MPI_SYS_GetReg", "HI_MPI_SYS_SetReg"}).empty());
  g_AdChip.bWD1Double = 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(SetScanMode(2, 0), 0);
  HI_U32 v = 0;
  HI_MPI_SYS_GetReg(0x20594300, &v);
  EXPECT_EQ(v, 0x80u);
  EXPECT_EQ(SetScanMode(2, 1), 0);
  HI_MPI_SYS_GetReg(0x20594300, &v);
  EXPECT_EQ(v, 0u);
  // The read fails, so SetScanMode has no value to change and must return -1 instead of writing
  // one.
  plat::MpiInjectFailure("HI_MPI_SYS_GetReg", -1);
  EXPECT_EQ(SetScanMode(2, 0), -1);
  testing::internal::GetCapturedStdout();

  // VIU clock: 1 without signal, else 0 on even and 2 on odd devices.
  const struct {
    uint32_t dev, loss;
    HI_U32 reg, value;
  } clk[] = {{0, 0, 0x200F0000, 0}, {1, 0, 0x200F0004, 2}, {2, 1, 0x200F004C, 1}, {3, 0, 0x200F0050, 2}};
  for (const auto& c : clk) {
    viParam[0].ViDev = c.dev;
    viParam[0].bLossSig = c.loss;
    // Filled with another value first, so that the expected 0 for device 0 proves a write and is
    // not just what the register held before.
    HI_MPI_SYS_SetReg(c.reg, 0x55);
    EXPECT_EQ(ReConfigViuClk(0), 0);
    HI_MPI_SYS_GetReg(c.reg, &v);
    EXPECT_EQ(v, c.value) << c.dev;
  }
  // The first number past the four-entry clock table.
  viParam[0].ViDev = 4;
  testing::internal::CaptureStdout();
  EXPECT_EQ(ReConfigViuClk(0), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "chan=0 viParam[chan].ViDev=4 error\n");

  // System clock by display kind; 0x20030008 is written only when it differs.
  const struct {
    uint32_t kind, sdChans;
    HI_U32 reg0c, reg08;
  } sys[] = {{0, 0, 0x3C1041, 0x160A0000}, {1, 0, 0x3C2048, 0x0C160000}, {1, 1, 0x3C2048, 0x0C140000},
             {2, 1, 0x3C2063, 0x0C085000}};
  for (const auto& c : sys) {
    for (uint32_t ch = 0; ch < 4; ++ch) {
      // Channel 3 has no signal and so counts for neither kind. Channels below sdChans are SD:
      // with 1, channel 0 is SD and channels 1 and 2 are HD.
      viParam[ch].bLossSig = ch == 3;
      viParam[ch].bHdMode = ch >= c.sdChans;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(ConfigSysClk(c.kind), 0);
    plat::MpiClearCallLog();
    // The second call still writes 0x2003000C but finds 0x20030008 already at its target, which is
    // why exactly one write is expected below.
    EXPECT_EQ(ConfigSysClk(c.kind), 0);  // the target is in place: no second write
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(CallsNamed({"HI_MPI_SYS_SetReg"}).size(), 1u) << c.kind;
    HI_MPI_SYS_GetReg(0x2003000C, &v);
    EXPECT_EQ(v, c.reg0c);
    HI_MPI_SYS_GetReg(0x20030008, &v);
    EXPECT_EQ(v, c.reg08) << c.kind << " sd " << c.sdChans;
  }
}

}  // namespace
