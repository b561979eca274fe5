/*
 * Answers requests on a simulated I2C bus device: Ioctl logs the incoming record, then Answer
 * checks the address against the board profile and reads or writes one register. Written values
 * live in one process-wide map shared by all open handles, so they outlast a close and stay until
 * BoardI2cForget clears them. A read looks in that map first, then in the profile's register
 * lines, and last asks BoardSdiRxStatus.
 */
#include "platform/board_i2c.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/board_devices.h"
#include "platform/board_profile.h"

namespace plat {
namespace {

constexpr unsigned long kI2cWrite = 1, kI2cRead = 3;
constexpr uint32_t kRecordLen = 20;
constexpr uint32_t kOffReg = 4, kOffData = 12;

struct Written {
  std::mutex lock;
  std::map<uint64_t, uint32_t> regs;  // addr << 32 | reg
};

// Allocated once and never deleted, so the map stays usable while other statics are destroyed at
// exit.
Written& WrittenRegs() {
  static Written* w = new Written;
  return *w;
}

// Copies bytewise because the record is a plain byte buffer that need not be aligned for a
// uint32_t.
uint32_t Rd32(const uint8_t* p, uint32_t off) {
  uint32_t v;
  std::memcpy(&v, p + off, 4);
  return v;
}

// True when a device at `addr` acknowledges its address.
bool Answers(const BoardProfileSim& b, uint32_t addr) {
  if (b.i2cDevs.empty()) return true;
  return std::find(b.i2cDevs.begin(), b.i2cDevs.end(), addr) != b.i2cDevs.end() ||
         std::any_of(b.i2c.begin(), b.i2c.end(), [addr](const BoardI2cReg& r) { return r.addr == addr; }) ||
         std::any_of(b.sdiRx.begin(), b.sdiRx.end(), [addr](const BoardI2cReg& r) { return r.addr == addr; });
}

int Answer(unsigned long req, uint8_t* rec) {
  const BoardProfileSim& b = Board();
  const uint32_t addr = rec[0], reg = Rd32(rec, kOffReg);
  if ((req != kI2cRead && req != kI2cWrite) || !Answers(b, addr)) return -1;
  // Address 0x88 with register 0xFE gives 0x88000000FE, so the same register on two devices stays
  // apart.
  const uint64_t key = static_cast<uint64_t>(addr) << 32 | reg;
  Written& w = WrittenRegs();
  std::lock_guard<std::mutex> g(w.lock);
  if (req == kI2cWrite) {
    // Only the low byte is kept: writing 0x1FF reads back as 0xFF.
    w.regs[key] = Rd32(rec, kOffData) & 0xFF;
    return 0;
  }
  uint32_t v = 0;
  if (auto it = w.regs.find(key); it != w.regs.end()) {
    v = it->second;
  } else {
    // Tells a profile line whose value is 0 from no line at all; of several lines for one register
    // the last wins.
    bool line = false;
    for (const BoardI2cReg& r : b.i2c)
      if (r.addr == addr && r.reg == reg) v = r.value, line = true;
    if (!line) BoardSdiRxStatus(addr, reg, &v);
  }
  v &= 0xFF;
  std::memcpy(rec + kOffData, &v, 4);
  return 0;
}

std::string HexOf(const uint8_t* p, uint32_t len) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  for (uint32_t i = 0; i < len; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

class I2cBus : public SimDevice {
 public:
  explicit I2cBus(const char* path) : path_(path) { BoardDevLogLine("open " + path_); }
  ~I2cBus() override { BoardDevLogLine("close " + path_); }

  int Ioctl(unsigned long req, void* arg) override {
    auto* rec = static_cast<uint8_t*>(arg);
    char head[96];
    std::snprintf(head, sizeof(head), "ioctl %s 0x%08lx ", path_.c_str(), req);
    // Logged before Answer runs, because a read overwrites the data word in place.
    BoardDevLogLine(head + (rec ? HexOf(rec, kRecordLen) : std::string("-")));
    return rec ? Answer(req, rec) : -1;
  }

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<SimDevice> BoardI2cOpen(const char* path, int) {
  const auto& absent = Board().absent;
  if (std::find(absent.begin(), absent.end(), path) != absent.end()) {
    BoardDevLogLine(std::string("open ") + path + " refused");
    return nullptr;
  }
  return std::make_unique<I2cBus>(path);
}

void BoardI2cForget() {
  Written& w = WrittenRegs();
  std::lock_guard<std::mutex> g(w.lock);
  w.regs.clear();
}

}  // namespace plat
