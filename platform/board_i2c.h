// The board's simulated I2C bus behind "/dev/i2c": register reads (request 3) and
// writes (request 1) of the driver's 20-byte record (address byte and three bytes of
// padding, register u32, register width, data u32, data width). On a board with
// `i2cdev` lines only the addresses of `i2cdev` and `i2c` lines answer; any other
// address fails (-1) as a NAK does. Without `i2cdev` lines every address answers.
// A register reads what was last written to it, else its `i2c` line's value, else 0.
// Opens, requests and closes go to the board's device log.
#pragma once

#include <memory>

#include "platform/dev.h"

namespace plat {

std::unique_ptr<SimDevice> BoardI2cOpen(const char* path, int flags);
// Forgets the registers written so far (a fresh board).
void BoardI2cForget();

}  // namespace plat
