#include "platform/board_devices.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>
#include <utility>

#include "platform/board_profile.h"
#include "platform/mpi_sys_test_fixture.h"

// Bytes the allocator hands out now (the sanitizers' own count in a sanitized build).
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

size_t HeapInUse() {
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  return mallinfo2().uordblks;
}

class BoardDevicesTest : public PhysRunFixture {
 protected:
  void SetUp() override {
    PhysRunFixture::SetUp();
    std::string err;
    plat::SetBoard(plat::ParseBoardProfileSim("cam 0 vi=0 chip=0 chn=0 family=AHD vs=7\n"
                                              "cam 1 vi=4 chip=0 chn=1 family=TVI vs=7\n"
                                              "cam 2 vi=8 chip=0 chn=2 family=AHD vs=13\n",
                                              &err));
    ASSERT_EQ(err, "");
    dev_ = plat::BoardDeviceOpen("/dev/tvidev", 2);
    ASSERT_TRUE(dev_);
  }
  void TearDown() override {
    dev_.reset();
    plat::SetBoard(plat::BoardProfileSim{});
    PhysRunFixture::TearDown();
  }
  // The format the HD chip answers to request `nr` for input `chn` of chip 0.
  uint32_t Format(uint32_t nr, uint32_t chn) {
    uint32_t req[4] = {0, chn, 0xEE, 0};
    EXPECT_EQ(dev_->Ioctl(0x40107400u | nr, req), 0);
    return req[2];
  }
  std::unique_ptr<plat::SimDevice> dev_;
};

TEST_F(BoardDevicesTest, AhdCamerasAnswerTheTwoPointZeroCodes) {
  // 720P_30HZ: format 4 from a TVI camera, the 2.0 code 8 from an AHD one, both in
  // the standard read (0x16) and in the search read (0x18); a 1080p AHD camera
  // answers the common code. The status table (0x20) says the same.
  EXPECT_EQ(Format(0x16, 0), 8u);
  EXPECT_EQ(Format(0x18, 0), 8u);
  EXPECT_EQ(Format(0x16, 1), 4u);
  EXPECT_EQ(Format(0x16, 2), 3u);
  EXPECT_EQ(Format(0x16, 3), 0xFFu);  // no camera
  uint8_t table[48];
  std::memset(table, 0xEE, sizeof(table));
  ASSERT_EQ(dev_->Ioctl(0x400C7420u, table), 0);
  EXPECT_EQ(table[4], 8);
  EXPECT_EQ(table[5], 4);
  EXPECT_EQ(table[6], 3);
  EXPECT_EQ(table[3], 1);  // input 3 lost
}

TEST_F(BoardDevicesTest, CoaxCameraToldToMoveToTwoPointZeroReportsTypeTwo) {
  std::string err;
  plat::SetBoard(plat::ParseBoardProfileSim("cam 0 vi=0 chip=0 chn=0 vs=6 camtype=1 coax=1\n"
                                            "cam 1 vi=4 chip=0 chn=1 vs=6 camtype=1\n",
                                            &err));
  ASSERT_EQ(err, "");
  auto camTypes = [&] {
    uint8_t table[48] = {};
    EXPECT_EQ(dev_->Ioctl(0x400C7420u, table), 0);
    return std::make_pair(table[8], table[9]);
  };
  EXPECT_EQ(camTypes(), std::make_pair(uint8_t{1}, uint8_t{1}));
  // Another command leaves the type; the 2.0 switch moves the coax camera only.
  for (uint8_t third : {0x17, 0x87}) {
    for (uint8_t chn : {0, 1}) {
      uint8_t req[19] = {0, chn, 0, 1, 0, 0xB5, 0x00, third, 0x00, 0x00, 0x01, 0x01};
      ASSERT_EQ(dev_->Ioctl(0x40137415u, req), 0);
    }
    EXPECT_EQ(camTypes(), std::make_pair(static_cast<uint8_t>(third == 0x87 ? 2 : 1), uint8_t{1}));
  }
}

TEST_F(BoardDevicesTest, NvpStatusRecordNamesEachAhdCamerasFormat) {
  // Word 16 + port of request 8: the format bit of the AHD camera on that port (720p
  // 30 Hz: 4, 1080p 25 Hz: 128); a TVI camera and an empty port read 0.
  auto nvp = plat::BoardDeviceOpen("/dev/nc_vdec", 2);
  ASSERT_TRUE(nvp);
  uint32_t rec[32];
  std::memset(rec, 0xEE, sizeof(rec));
  ASSERT_EQ(nvp->Ioctl(8, rec), 0);
  const uint32_t want[4] = {4, 0, 128, 0};
  for (uint32_t port = 0; port < 4; ++port) EXPECT_EQ(rec[16 + port], want[port]) << "port " << port;
  EXPECT_EQ(rec[0], 0u);
  uint32_t lost = 0;
  ASSERT_EQ(nvp->Ioctl(9, &lost), 0);
  EXPECT_EQ(lost & 0xF, 0x8u);
}

TEST_F(BoardDevicesTest, DeviceLogGoesToTheFileAndKeepsNothingInMemory) {
  // A recording chip asks its decoder chip several times a second for hours: the
  // heap stays where it was, and the lines are all in the run's board log.
  auto ask = [&](int n) {
    for (int i = 0; i < n; ++i) Format(0x16, static_cast<uint32_t>(i % 4));
  };
  ask(200);  // first use of the streams and the board state
  const size_t before = HeapInUse();
  ask(20000);  // about 1.3 MB of log lines
  const size_t after = HeapInUse();
  EXPECT_LT(after, before + 64 * 1024) << "the device log grows in memory";
  const std::vector<std::string> log = plat::BoardDevLog();
  ASSERT_EQ(log.size(), 1u + 20200u);  // the open and every request
  EXPECT_EQ(log.front(), "open /dev/tvidev");
  EXPECT_EQ(log.back(), "ioctl /dev/tvidev 0x40107416 0000000003000000ee00000000000000");
  plat::BoardDevLogClear();
  ask(1);
  EXPECT_EQ(plat::BoardDevLog().size(), 1u);
}

}  // namespace
