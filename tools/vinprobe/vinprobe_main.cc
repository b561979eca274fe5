// vinprobe GPIOTYPE: run once at board start, before dspmedia. Finds the video
// decoder chips on the I2C bus and loads their drivers.
#include <fcntl.h>

#include <cstdio>

#include "platform/dev.h"
#include "platform/shell.h"
#include "tools/vinprobe/vin_probe.h"
#include "vin/ad_requests.h"

namespace {

int fd = -1;  // "/dev/i2c"

// One byte register; 255 when the request fails.
uint8_t i2cRead(uint8_t addr, uint32_t reg) {
  I2cRegRead r{addr, {}, reg, 1, 0, 1};
  if (DevIoctl(fd, I2C_READ, &r) != 0) {
    std::printf("i2c read failed!\n");
    return 255;
  }
  return static_cast<uint8_t>(r.data);
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("start vinprobe [%s %s]\n", __DATE__, __TIME__);
  int32_t gpioType = 0;
  // The first argument ends up in a shell command line: nothing but a number goes
  // there. Further arguments are not looked at.
  if (argc < 2 || !ParseGpioType(argv[1], &gpioType)) {
    if (argc >= 2) std::printf("vinprobe: gpioType must be a decimal integer, not '%s'\n", argv[1]);
    std::printf("usage: vinprobe GPIOTYPE\n");
    return -1;
  }
  fd = DevOpen("/dev/i2c", O_RDONLY);
  if (fd < 0) {
    std::printf("Open i2c device error!\n");
    return -1;
  }
  VinProbeBoard(gpioType, i2cRead, [](const char* cmd) { plat::ShellRun(cmd); });
  DevClose(fd);
  fd = -1;
  return 0;
}
