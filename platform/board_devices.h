// The simulated decoder-chip, receiver, I2C and GPIO devices of the board. Each
// answers the requests of the video input from the board profile and logs every
// open, request (with the bytes it carried in) and close to
// $DSPMEDIA_RUN/chip<N>.board.log.
#pragma once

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

}  // namespace plat
