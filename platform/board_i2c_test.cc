#include "platform/board_i2c.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/board_devices.h"
#include "platform/board_profile.h"
#include "platform/dev.h"

namespace {

class BoardI2cTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dspi2cXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    run_ = tmpl;
    setenv("DSPMEDIA_RUN", run_.c_str(), 1);
    plat::BoardDevLogClear();
  }
  void TearDown() override {
    if (fd_ >= 0) DevClose(fd_);
    plat::SetBoard(plat::BoardProfileSim{});
    plat::BoardDevLogClear();
    std::filesystem::remove_all(run_);
  }
  void Board(const char* text) {
    std::string err;
    plat::SetBoard(plat::ParseBoardProfileSim(text, &err));
    ASSERT_EQ(err, "");
    fd_ = DevOpen("/dev/i2c", O_RDONLY);
    ASSERT_GE(fd_, 0);
  }
  // The driver's record, as the tools fill it: address byte, three bytes of padding,
  // register, width 1, data, width 1.
  int Request(unsigned long req, uint8_t addr, uint32_t reg, uint32_t* data) {
    uint8_t rec[20] = {};
    const uint32_t words[4] = {reg, 1, *data, 1};
    rec[0] = addr;
    std::memcpy(rec + 4, words, sizeof(words));
    int r = DevIoctl(fd_, req, rec);
    std::memcpy(data, rec + 12, 4);
    return r;
  }
  // The byte read, or -1 when the read fails.
  int Read(uint8_t addr, uint32_t reg) {
    uint32_t v = 0xEEEE;
    return Request(3, addr, reg, &v) == 0 ? static_cast<int>(v) : -1;
  }
  int Write(uint8_t addr, uint32_t reg, uint32_t v) { return Request(1, addr, reg, &v); }

  std::string run_;
  int fd_ = -1;
};

TEST_F(BoardI2cTest, OnlyTheBoardsDevicesAnswer) {
  Board("i2cdev 0x88\n"
        "i2c 0x88 0xFE 0x28\n"
        "i2c 0x88 0xFF 0x23\n"
        "i2c 0x50 0xFF 0x00\n"  // an i2c line alone makes its address answer
        "i2cdev 0x8a\n");
  struct Case {
    uint8_t addr;
    uint32_t reg;
    int want;
  } cases[] = {
      {0x88, 0xFE, 0x28}, {0x88, 0xFF, 0x23}, {0x88, 0x10, 0}, {0x8A, 0xFF, 0},
      {0x50, 0xFF, 0},    {0x50, 0xFE, 0},    {0x52, 0xFF, -1}, {0x8C, 0xFE, -1}, {0x40, 0x00, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.addr) + "/" + std::to_string(c.reg));
    EXPECT_EQ(Read(c.addr, c.reg), c.want);
  }
  // A write to an address nobody holds fails too; a written register reads back.
  EXPECT_EQ(Write(0x52, 0x06, 0x11), -1);
  EXPECT_EQ(Write(0x8A, 0x06, 0x1FF), 0);
  EXPECT_EQ(Read(0x8A, 0x06), 0xFF);
  EXPECT_EQ(Read(0x52, 0x06), -1);
}

TEST_F(BoardI2cTest, WithoutDeviceLinesEveryAddressAnswers) {
  Board("i2c 0x40 0x01 0x55\n");
  EXPECT_EQ(Read(0x40, 0x01), 0x55);
  EXPECT_EQ(Read(0x52, 0xFF), 0);
  EXPECT_EQ(Write(0x42, 0x06, 0x7B), 0);
  EXPECT_EQ(Read(0x42, 0x06), 0x7B);
  // Clearing the log (a fresh board in the tests) forgets what was written.
  plat::BoardDevLogClear();
  EXPECT_EQ(Read(0x42, 0x06), 0);
  // Other requests are refused.
  uint32_t v = 0;
  EXPECT_EQ(Request(2, 0x40, 0x01, &v), -1);
  EXPECT_EQ(DevIoctl(fd_, 3, nullptr), -1);
}

TEST_F(BoardI2cTest, RequestsGoToTheDeviceLog) {
  Board("i2cdev 0x88\n");
  ASSERT_EQ(Read(0x88, 0xFE), 0);
  ASSERT_EQ(Read(0x50, 0xFF), -1);
  DevClose(fd_);
  fd_ = -1;
  const std::vector<std::string> want = {
      "open /dev/i2c",
      "ioctl /dev/i2c 0x00000003 88000000fe00000001000000eeee000001000000",
      "ioctl /dev/i2c 0x00000003 50000000ff00000001000000eeee000001000000",
      "close /dev/i2c",
  };
  // Each request with its record as it came in, the failed one too.
  EXPECT_EQ(plat::BoardDevLog(), want);
}

TEST_F(BoardI2cTest, AbsentBusDoesNotOpen) {
  std::string err;
  plat::SetBoard(plat::ParseBoardProfileSim("absent /dev/i2c\n", &err));
  EXPECT_EQ(DevOpen("/dev/i2c", O_RDONLY), -1);
  EXPECT_EQ(plat::BoardDevLog(), std::vector<std::string>{"open /dev/i2c refused"});
}

TEST_F(BoardI2cTest, DeviceLinesParse) {
  std::string err;
  plat::BoardProfileSim b = plat::ParseBoardProfileSim("i2cdev 0x88\ni2cdev 80\n", &err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(b.i2cDevs, (std::vector<uint32_t>{0x88, 80}));
  for (const char* bad : {"i2cdev\n", "i2cdev 0x100\n", "i2cdev x\n"}) {
    err.clear();
    b = plat::ParseBoardProfileSim(bad, &err);
    EXPECT_NE(err, "") << bad;
    EXPECT_TRUE(b.i2cDevs.empty()) << bad;
  }
}

}  // namespace
