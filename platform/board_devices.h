// The simulated decoder-chip, receiver, I2C and GPIO devices of the board. Each
// answers the requests of the video input from the board profile and logs every
// open, request (with the bytes it carried in) and close to
// $DSPMEDIA_RUN/chip<N>.board.log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dev.h"

namespace plat {

// The device paths the board simulator serves, ending with null.
extern const char* const kBoardDevicePaths[];
std::unique_ptr<SimDevice> BoardDeviceOpen(const char* path, int flags);

// The log lines since the last clear, oldest first ("open P", "ioctl P 0xCODE BYTES",
// "close P"), read back from the run's board log (nothing is kept in memory).
std::vector<std::string> BoardDevLog();
void BoardDevLogClear();
// Adds one line to the log (the devices that live in files of their own).
void BoardDevLogLine(const std::string& line);
// The SDI receiver at I2C address `addr` (an `sdirx` line): register `reg` (0-3) is
// the status byte of its input `reg` (bit 5 locked, bits 0-4 the format code).
// False when no receiver sits at `addr`.
bool BoardSdiRxStatus(uint32_t addr, uint32_t reg, uint32_t* status);

}  // namespace plat
