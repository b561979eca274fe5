// The device seam: every open/ioctl/read/write/mmap/close of a device node goes
// through here, and the stand-in routes each path to a simulated device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace plat {

// One open descriptor of a simulated device.
class SimDevice {
 public:
  virtual ~SimDevice() = default;
  virtual int Ioctl(unsigned long request, void* arg) = 0;
  virtual long Read(void* buf, size_t len) { (void)buf; (void)len; return -1; }
  virtual long Write(const void* buf, size_t len) { (void)buf; (void)len; return -1; }
  virtual void* Mmap(size_t len, long offset) { (void)len; (void)offset; return nullptr; }
};

// Makes a device for a path; returns null to refuse the open.
using SimDeviceFactory = std::unique_ptr<SimDevice> (*)(const char* path, int flags);

// Registers the factory of a device path (later registrations of a path win).
void DevRegister(const char* path, SimDeviceFactory factory);

}  // namespace plat

// Descriptors are positive; -1 on failure, as the system calls do.
int DevOpen(const char* path, int flags);
int DevClose(int fd);
int DevIoctl(int fd, unsigned long request, void* arg);
long DevRead(int fd, void* buf, size_t len);
long DevWrite(int fd, const void* buf, size_t len);
void* DevMmap(int fd, size_t len, long offset);
