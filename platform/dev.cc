/*
 * Routes device calls to simulated devices: the path selects a factory, the factory makes the
 * device, and the descriptor is the device's index in the open list plus 1000. Later calls look
 * the device up by descriptor and run it outside the table lock, so a slow device does not hold up
 * the others.
 */
#include "platform/dev.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/board_devices.h"
#include "platform/board_i2c.h"
#include "platform/fb_dev.h"
#include "platform/hdmi_tx_dev.h"
#include "platform/mcc_userdev.h"

namespace plat {
namespace {

// Descriptors start high so that they never look like a real one in a log.
constexpr int kFirstFd = 1000;

// The lock guards both containers. A null entry in the open list is a closed descriptor; it is
// kept, since erasing it would shift the descriptors behind it.
struct DevTable {
  std::mutex lock;
  std::map<std::string, SimDeviceFactory> factories;
  std::vector<std::shared_ptr<SimDevice>> open;  // index fd - kFirstFd
};

DevTable& Table() {
  // Built at first use and not deleted, so it stays usable while the process exits.
  static DevTable* t = [] {
    auto* table = new DevTable;
    table->factories["/dev/mcc_userdev"] = MccUserdevOpen;
    for (const char* const* p = kBoardDevicePaths; *p; ++p) table->factories[*p] = BoardDeviceOpen;
    table->factories["/dev/i2c"] = BoardI2cOpen;  // the bus answers only where the board has devices
    for (const char* p : kFbDevicePaths) table->factories[p] = FbDeviceOpen;
    table->factories[kHdmiTxDevicePath] = HdmiTxDeviceOpen;
    return table;
  }();
  return *t;
}

// The shared pointer keeps the device alive through a call even if another thread closes the
// descriptor meanwhile. For an fd below 1000 the index wraps, but the test refuses it before any
// access.
std::shared_ptr<SimDevice> Lookup(int fd) {
  DevTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  size_t i = static_cast<size_t>(fd - kFirstFd);
  if (fd < kFirstFd || i >= t.open.size()) return nullptr;
  return t.open[i];
}

}  // namespace

// This can also replace a built-in path; devices already open are unaffected.
void DevRegister(const char* path, SimDeviceFactory factory) {
  DevTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  t.factories[path] = factory;
}

}  // namespace plat

int DevOpen(const char* path, int flags) {
  using namespace plat;
  DevTable& t = Table();
  SimDeviceFactory f = nullptr;
  {
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.factories.find(path ? path : "");
    if (it == t.factories.end()) return -1;
    f = it->second;
  }
  // The factory runs unlocked, so it may itself open or register devices; the mutex is not
  // recursive.
  std::shared_ptr<SimDevice> dev = f(path, flags);
  if (!dev) return -1;
  std::lock_guard<std::mutex> g(t.lock);
  // The lowest free number is reused: with 1000 and 1002 open, the next is 1001.
  for (size_t i = 0; i < t.open.size(); ++i) {
    if (!t.open[i]) {
      t.open[i] = std::move(dev);
      return kFirstFd + static_cast<int>(i);
    }
  }
  t.open.push_back(std::move(dev));
  return kFirstFd + static_cast<int>(t.open.size() - 1);
}

int DevClose(int fd) {
  using namespace plat;
  DevTable& t = Table();
  std::shared_ptr<SimDevice> dev;
  {
    std::lock_guard<std::mutex> g(t.lock);
    size_t i = static_cast<size_t>(fd - kFirstFd);
    if (fd < kFirstFd || i >= t.open.size() || !t.open[i]) return -1;
    // dev outlives the locked block, so a destructor run by this close does not hold the table
    // lock.
    dev = std::move(t.open[i]);
  }
  return 0;  // the device goes when its last user lets go
}

int DevIoctl(int fd, unsigned long request, void* arg) {
  auto dev = plat::Lookup(fd);
  return dev ? dev->Ioctl(request, arg) : -1;
}

long DevRead(int fd, void* buf, size_t len) {
  auto dev = plat::Lookup(fd);
  return dev ? dev->Read(buf, len) : -1;
}

long DevWrite(int fd, const void* buf, size_t len) {
  auto dev = plat::Lookup(fd);
  return dev ? dev->Write(buf, len) : -1;
}

void* DevMmap(int fd, size_t len, long offset) {
  auto dev = plat::Lookup(fd);
  return dev ? dev->Mmap(len, offset) : nullptr;
}
