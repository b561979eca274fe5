/*
 * Turns each ioctl into one line of the board log, the request number and 16 argument bytes in
 * hex, and reports success.
 */
#include "platform/hdmi_tx_dev.h"

#include <cstdio>
#include <cstring>

#include "platform/run_env.h"

namespace plat {
namespace {

constexpr size_t kRecLen = 16;

class HdmiTxDevice : public SimDevice {
 public:
  int Ioctl(unsigned long request, void* arg) override {
    if (!arg) return -1;
    uint8_t b[kRecLen];
    std::memcpy(b, arg, kRecLen);
    char line[128];
    int n = std::snprintf(line, sizeof(line), "sii9024 ioctl %#lx", request);
    // snprintf returns the length it wanted, so n is checked before the remaining size is computed
    // from it.
    for (size_t i = 0; i < kRecLen && n > 0 && static_cast<size_t>(n) < sizeof(line); ++i)
      n += std::snprintf(line + n, sizeof(line) - static_cast<size_t>(n), " %02x", b[i]);
    AppendChipLog("board", line);
    return 0;
  }
};

}  // namespace

std::unique_ptr<SimDevice> HdmiTxDeviceOpen(const char*, int) { return std::make_unique<HdmiTxDevice>(); }

}  // namespace plat
