#include "tools/vinprobe/vin_probe.h"

#include <cstdio>

namespace {

constexpr uint32_t kRegId = 0xFE;    // TP28xx: 0x28 on every member of the family
constexpr uint32_t kRegChip = 0xFF;  // TP28xx: the member; TW2964: anything but 255
constexpr uint8_t kTp28xxId = 0x28;

// The TP28xx member of each chip byte.
struct ChipByte {
  uint8_t chip;
  uint32_t VinProbeCounts::*count;
};
constexpr ChipByte kTp28xxChips[] = {
    {0x02, &VinProbeCounts::tp2802}, {0x04, &VinProbeCounts::tp2806}, {0x22, &VinProbeCounts::tp2823},
    {0x23, &VinProbeCounts::tp2823}, {0x24, &VinProbeCounts::tp2823},
};

VinProbeCounts CountChips(const VinProbeReadFn& read) {
  VinProbeCounts n;
  for (size_t k = 0; k < 4; ++k) {
    const uint8_t id = read(tp2802_i2c_addr[k], kRegId);
    const uint8_t chip = read(tp2802_i2c_addr[k], kRegChip);
    if (id == kTp28xxId)
      for (const ChipByte& c : kTp28xxChips)
        if (c.chip == chip) ++(n.*c.count);
    if (read(tw2964_i2c_addr[k], kRegChip) != 255) ++n.tw2964;
  }
  return n;
}

// The TP28xx driver command, empty when no TP28xx chip was found.
std::string Tp28xxCommand(const VinProbeCounts& n, int32_t gpioType) {
  const char* module = nullptr;
  bool longCmd = false;
  if (n.tp2802) {
    module = "tp2802.ko";
    longCmd = n.tp2823 != 0;
  } else if (n.tp2823) {
    module = "tp2823.ko";
    longCmd = true;
  } else if (n.tp2806) {
    module = "tp2806.ko";
  } else {
    return {};
  }
  char cmdBuf[kVinProbeCmdLen];
  int len = longCmd ? std::snprintf(cmdBuf, sizeof(cmdBuf), "insmod extdrv/%s gpioType=%d ProcductType=0 bSupportSD=%d",
                                    module, gpioType, 1)
                    : std::snprintf(cmdBuf, sizeof(cmdBuf), "insmod extdrv/%s gpioType=%d", module, gpioType);
  if (len < 0 || static_cast<size_t>(len) >= sizeof(cmdBuf)) return {};  // cannot happen: sized for the widest
  return cmdBuf;
}

}  // namespace

VinProbeResult VinProbeBoard(int32_t gpioType, const VinProbeReadFn& read, const VinProbeRunFn& run) {
  VinProbeResult r;
  r.counts = CountChips(read);
  const VinProbeCounts& n = r.counts;
  std::printf("adNum tp2802:%u,tp2806:%u,tp2823:%u,tw2964:%u\n", n.tp2802, n.tp2806, n.tp2823, n.tw2964);
  if (std::string cmd = Tp28xxCommand(n, gpioType); !cmd.empty()) r.commands.push_back(cmd);
  if (n.tw2964) r.commands.emplace_back("insmod extdrv/tw2964.ko");
  for (const std::string& cmd : r.commands) {
    std::printf("cmdBuf:%s\n", cmd.c_str());
    std::fflush(stdout);  // the command's own output follows ours
    run(cmd.c_str());
  }
  return r;
}

bool ParseGpioType(const char* text, int32_t* out) {
  if (!text) return false;
  const char* p = text;
  const bool neg = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p == '\0') return false;
  // Magnitude up to 2^31 (the most negative value); digits only, no blanks.
  const int64_t limit = neg ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  int64_t v = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    if (v > limit) return false;
  }
  *out = static_cast<int32_t>(neg ? -v : v);
  return true;
}
