// "/dev/sii9024dev": the HDMI transmitter. Each request is logged with its 16 bytes
// to chip<N>.board.log.
#pragma once

#include <memory>

#include "platform/dev.h"

namespace plat {
inline constexpr const char* kHdmiTxDevicePath = "/dev/sii9024dev";
std::unique_ptr<SimDevice> HdmiTxDeviceOpen(const char* path, int flags);
}  // namespace plat
