#include "platform/board_route.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/board_devices.h"
#include "platform/board_profile.h"
#include "platform/clock.h"
#include "platform/mpi_sys_test_fixture.h"
#include "platform/mpi_vi.h"
#include "platform/pic_draw.h"
#include "platform/vi_test_util.h"
#include "platform/run_env.h"

namespace {

// Two VI devices on decoder chip 0: device 2 on HD port 2 / SD port 1, device 3 on HD
// port 1 / SD port 2, each switched by its GPIO (SD side at level 0). Cameras 0-3 on
// the chip's inputs 0-3; camera 1 is an SD camera.
constexpr const char* kBoard =
    "videv 2 chip=0 hd=2 sd=1 gpio=8:5:0 chn=8,9,10,11\n"
    "videv 3 chip=0 hd=1 sd=2 gpio=8:4:0 chn=12,13,14,15\n"
    "cam 0 chip=0 chn=0 family=TVI vs=6\n"
    "cam 1 chip=0 chn=1 family=SD vs=2\n"
    "cam 2 chip=0 chn=2 family=TVI vs=6\n"
    "cam 3 chip=0 chn=3 family=TVI vs=6\n";

uint32_t GpioWord(uint32_t row, uint32_t bit, uint32_t level) { return row | bit << 12 | level << 15; }

class BoardRouteTest : public PhysRunFixture {
 protected:
  void SetUp() override {
    PhysRunFixture::SetUp();
    std::string err;
    plat::SetBoard(plat::ParseBoardProfileSim(kBoard, &err));
    ASSERT_EQ(err, "");
  }
  void TearDown() override {
    plat::ViReset();
    plat::SetBoard(plat::BoardProfileSim{});
    PhysRunFixture::TearDown();
  }
  static void Mux(uint8_t side, uint8_t port, uint8_t inputs, uint8_t style) {
    const uint8_t req[5] = {side, 0, port, inputs, style};
    plat::BoardRouteMux(req);
  }
  // The identity strip's cells in the next picture of VI channel `chn` (w wide).
  static uint32_t IdBits(HI_S32 chn, uint32_t w) {
    VIDEO_FRAME_INFO_S f{};
    EXPECT_EQ(plat::ViTakeFrame(chn, 0xFFFFFFFF, 1, 1000, &f), HI_SUCCESS);
    const auto* y = static_cast<const uint8_t*>(f.stVFrame.pVirAddr[0]);
    uint32_t bits = 0;
    for (uint32_t i = 0; y && i < plat::kPatternIdCells; ++i) {
      const uint32_t x = (2 * i + 1) * w / (2 * plat::kPatternIdCells);
      if (y[(plat::kPatternIdTop + 8) * f.stVFrame.u32Stride[0] + x] > 128) bits |= 1u << i;
    }
    plat::ViPutFrame(chn, &f);
    return bits;
  }
  // The camera on way `way` of device `dev` capturing `ways` inputs, -1 for none.
  static int32_t On(int32_t dev, int32_t way, int32_t ways) {
    plat::BoardCam cam;
    return plat::BoardCamOnWay(dev, way, ways, &cam) ? static_cast<int32_t>(cam.chan) : -1;
  }
};

TEST_F(BoardRouteTest, CamerasFollowTheStylePortSwitchAndGpio) {
  struct Case {
    const char* what;
    uint8_t side, port, inputs, style;  // the multiplexing told to the chip
    uint32_t gpioLevel;                 // device 3's path GPIO
    bool hdOn;                          // HD port 1 left on
    int32_t ways;                       // device 3's work mode
    int32_t way0, way1;                 // cameras seen
  };
  const Case cases[] = {
      {"HD pair 0,2", 1, 1, 2, 6, 1, true, 2, 0, 2},
      {"HD pair 2,3", 1, 1, 2, 10, 1, true, 2, 2, 3},
      {"SD camera on the HD side", 1, 1, 2, 5, 1, true, 2, 0, -1},
      {"style told to the other port", 1, 2, 2, 6, 1, true, 2, -1, -1},
      {"HD port switched off", 1, 1, 2, 6, 1, false, 2, -1, -1},
      {"GPIO left at the SD level", 1, 1, 2, 6, 0, true, 2, -1, -1},
      {"device captures four, port carries two", 1, 1, 2, 6, 1, true, 4, -1, -1},
      {"SD side, pair 1,3", 2, 2, 2, 9, 0, true, 2, 1, -1},
      {"SD side, four inputs", 2, 2, 4, 11, 0, true, 4, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::BoardRouteReset();
    Mux(c.side, c.port, c.inputs, c.style);
    plat::BoardRouteOutput(0, 1, c.hdOn, plat::kRouteHd);
    plat::BoardRouteGpio(GpioWord(8, 4, c.gpioLevel));
    EXPECT_EQ(On(3, 0, c.ways), c.way0);
    EXPECT_EQ(On(3, 1, c.ways), c.way1);
  }
  // Device 2's ports were told nothing: each carries its own input alone, which a
  // device capturing two inputs cannot take; in one-input mode the GPIO (level 0:
  // SD side, port 1) brings input 1, the SD camera.
  EXPECT_EQ(On(2, 0, 2), -1);
  EXPECT_EQ(On(2, 0, 1), 1);
  plat::BoardRouteGpio(GpioWord(8, 5, 1));
  EXPECT_EQ(On(2, 0, 1), 2);  // HD port 2: input 2
}

TEST_F(BoardRouteTest, ChipRequestsRouteAndTheCapturedPictureCarriesTheCamera) {
  // The chip's own requests through the simulated devices: multiplexing (0x21), HD
  // output on (0x14) and the path GPIO; the VI channel of device 3's way 1 then
  // shows camera 2's identity strip.
  auto tvi = plat::BoardDeviceOpen("/dev/tvidev", 2);
  auto gpio = plat::BoardDeviceOpen("/dev/zevio", 2);
  ASSERT_TRUE(tvi && gpio);
  uint8_t mux[5] = {1, 0, 1, 2, 6};
  ASSERT_EQ(tvi->Ioctl(0x40057421u, mux), 0);
  uint32_t on[4] = {0, 1, 1, 1};
  ASSERT_EQ(tvi->Ioctl(0x40107414u, on), 0);
  uint16_t word = static_cast<uint16_t>(GpioWord(8, 4, 1));
  ASSERT_EQ(gpio->Ioctl(0x40025A01u, &word), 0);

  int32_t dev = -1, way = -1;
  ASSERT_TRUE(plat::BoardViWayOf(13, &dev, &way));
  EXPECT_EQ(dev, 3);
  EXPECT_EQ(way, 1);
  plat::ViReset();
  VI_DEV_ATTR_S da{};
  da.enWorkMode = 1;  // two inputs
  ASSERT_EQ(HI_MPI_VI_SetDevAttr(3, &da), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VI_EnableDev(3), HI_SUCCESS);
  constexpr uint32_t kW = 352, kH = 288;
  StartViChn(13, kW, kH);
  EXPECT_EQ(IdBits(13, kW), plat::PatternIdBits(2));
  // The chip turns the port off: the channel shows no camera any more.
  on[2] = 0;
  ASSERT_EQ(tvi->Ioctl(0x40107414u, on), 0);
  plat::SleepUs(50000);
  EXPECT_EQ(IdBits(13, kW), 0u);
  std::ifstream f(plat::RunPath(("chip" + std::to_string(plat::LocalChipId()) + ".route.log").c_str()));
  std::stringstream log;
  log << f.rdbuf();
  EXPECT_EQ(log.str(), "chn 13 cam 2\nchn 13 no camera\n");
}

TEST_F(BoardRouteTest, WithoutWiringAFixedCameraNeedsItsOutputOn) {
  // A board without videv lines keeps each camera on its vi= channel, but the chip
  // switching the camera's decoder output off takes the picture away.
  std::string err;
  plat::SetBoard(plat::ParseBoardProfileSim("cam 5 vi=0 chip=1 chn=2 family=TVI vs=6\n", &err));
  ASSERT_EQ(err, "");
  plat::ViReset();
  StartViChn(0, 352, 288);
  EXPECT_EQ(IdBits(0, 352), plat::PatternIdBits(5));
  plat::BoardRouteOutput(1, 2, 0, plat::kRouteSd);  // the other side: no effect
  EXPECT_EQ(IdBits(0, 352), plat::PatternIdBits(5));
  plat::BoardRouteOutput(1, 2, 0, plat::kRouteHd);
  plat::SleepUs(50000);
  EXPECT_EQ(IdBits(0, 352), 0u);
  plat::BoardRouteOutput(1, 2, 1, plat::kRouteHd);
  plat::SleepUs(50000);
  EXPECT_EQ(IdBits(0, 352), plat::PatternIdBits(5));
}

TEST(BoardWiringProfile, ParsesAndRefusesLines) {
  std::string err;
  plat::BoardProfileSim b = plat::ParseBoardProfileSim(
      "videv 1 chip=1 hd=1 sd=2 gpio=8:3:0 chn=4,5\nvidev 2 chip=0 sd=1 chn=8\nsdirx 0x42 3\n", &err);
  EXPECT_EQ(err, "");
  ASSERT_EQ(b.viDevs.size(), 2u);
  const plat::BoardViDevWire& w = b.viDevs[0];
  EXPECT_EQ(w.dev, 1u);
  EXPECT_EQ(w.chip, 1u);
  EXPECT_EQ(w.hdPort, 1);
  EXPECT_EQ(w.sdPort, 2);
  EXPECT_TRUE(w.hasGpio);
  EXPECT_EQ(w.gpioRow, 8u);
  EXPECT_EQ(w.gpioBit, 3u);
  EXPECT_EQ(w.chns[1], 5);
  EXPECT_EQ(w.chns[2], -1);
  EXPECT_EQ(b.viDevs[1].hdPort, -1);
  ASSERT_EQ(b.sdiRx.size(), 1u);
  EXPECT_EQ(b.sdiRx[0].addr, 0x42u);
  EXPECT_EQ(b.sdiRx[0].reg, 3u);
  for (const char* bad : {"videv 8 chip=0 hd=1 chn=0",             // device out of range
                          "videv 0 chip=0 chn=0",                  // no port
                          "videv 0 chip=0 hd=1 gpio=8:9:0 chn=0",  // GPIO bit out of range
                          "videv 0 chip=0 hd=1 chn=0,1,2,3,4",     // five ways
                          "videv 0 chip=0 hd=x chn=0", "sdirx 0x142 0", "sdirx 0x42"}) {
    err.clear();
    b = plat::ParseBoardProfileSim(bad, &err);
    EXPECT_NE(err, "") << bad;
    EXPECT_TRUE(b.viDevs.empty() && b.sdiRx.empty()) << bad;
  }
}

}  // namespace
