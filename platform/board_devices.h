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

// The log lines of this process, oldest first ("open P", "ioctl P 0xCODE BYTES",
// "close P").
std::vector<std::string> BoardDevLog();
void BoardDevLogClear();
// Adds one line to the log (the devices that live in files of their own).
void BoardDevLogLine(const std::string& line);

}  // namespace plat
