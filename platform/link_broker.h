// The link broker: routes link messages between the chips of a run (docs/link.md).
#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

namespace plat {

class LinkBroker {
 public:
  LinkBroker() = default;
  LinkBroker(const LinkBroker&) = delete;
  LinkBroker& operator=(const LinkBroker&) = delete;
  ~LinkBroker() { Stop(); }

  // Listens on sockPath (an old socket file there is replaced) and routes on a
  // thread of its own. trace, when given, gets one line per routed message.
  bool Start(const std::string& sockPath, FILE* trace = nullptr);
  void Stop();

  uint64_t Routed() const { return routed_.load(); }
  uint64_t Dropped() const { return dropped_.load(); }

 private:
  static void* Thread(void* self);
  void Run();

  int listen_ = -1;
  int wake_[2] = {-1, -1};
  FILE* trace_ = nullptr;
  std::string path_;
  bool running_ = false;
  sem_t done_{};
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> routed_{0};
  std::atomic<uint64_t> dropped_{0};
};

}  // namespace plat
