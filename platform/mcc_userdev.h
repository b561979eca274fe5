// The simulated "/dev/mcc_userdev": one connection to the link broker per descriptor.
#pragma once

#include <memory>

#include "platform/dev.h"

namespace plat {

std::unique_ptr<SimDevice> MccUserdevOpen(const char* path, int flags);

}  // namespace plat
