// The decoder-chip probe: reads the id registers of the TP28xx and TW2964 addresses,
// counts the chips found and chooses the insmod commands of their drivers. Portable:
// the I2C bus and the shell are the caller's callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct VinProbeCounts {
  uint32_t tp2802 = 0;
  uint32_t tp2806 = 0;
  uint32_t tp2823 = 0;
  uint32_t tw2964 = 0;
};

struct VinProbeResult {
  VinProbeCounts counts;
  std::vector<std::string> commands;  // in the order they were run
};

// One byte register of the chip at 8-bit I2C address `addr`; 255 when the read fails.
using VinProbeReadFn = std::function<uint8_t(uint8_t addr, uint32_t reg)>;
// Runs one shell command; its result is not looked at.
using VinProbeRunFn = std::function<void(const char* cmd)>;

// The four addresses probed for each family, position k first to last.
inline constexpr uint8_t tp2802_i2c_addr[4] = {0x88, 0x8A, 0x8C, 0x8E};
inline constexpr uint8_t tw2964_i2c_addr[4] = {0x50, 0x52, 0x54, 0x56};

// Longest command: the long TP28xx command with the widest gpioType, and its NUL.
inline constexpr size_t kVinProbeCmdLen =
    sizeof("insmod extdrv/tp2802.ko gpioType=-2147483648 ProcductType=0 bSupportSD=1");

// Probes the board (twelve reads, for k = 0 to 3: TP28xx address k registers 0xFE and
// 0xFF, then TW2964 address k register 0xFF), prints "adNum ..." with the counts,
// then prints "cmdBuf:..." before running each driver command.
VinProbeResult VinProbeBoard(int32_t gpioType, const VinProbeReadFn& read, const VinProbeRunFn& run);

// The GPIO type argument: an optional sign and decimal digits within int32_t, nothing
// else. False leaves `out` untouched.
bool ParseGpioType(const char* text, int32_t* out);
