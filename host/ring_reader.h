// The host's reader of the chips' transfer rings: for every chip and transfer
// channel it takes each window notice, checks and joins the records in the window,
// writes them to OUT/chip<N>/chan<C>/ (type<T>.bin per record type, and index.txt
// with one line per record), and acknowledges the window as the channel's
// AckPolicy says. One thread for all chips.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/host_ctx.h"
#include "host/host_rings.h"

class RingReader {
 public:
  struct ChipRingsOf {
    uint32_t chip;
    ChipRings rings;
  };
  RingReader(const HostCtx& ctx, std::vector<ChipRingsOf> chips);
  ~RingReader();
  RingReader(const RingReader&) = delete;
  RingReader& operator=(const RingReader&) = delete;

  int32_t Start();
  // Stops reading; acknowledgements still held are sent first, so the chips lose
  // nothing, and the counts go into the run's stats.
  void Stop();

  // One pass over every chip and channel (the thread's work, open to tests); true
  // when anything came.
  bool Pass();

  struct Chan;

 private:
  static void* Thread(void* self);
  void Run();
  bool PollChan(Chan* c);
  void ServiceAcks(Chan* c, bool flushAll);
  void Record(Chan* c, const struct RingRecord& rec);

  HostCtx ctx_;
  std::vector<std::unique_ptr<Chan>> chans_;
  uint64_t startMs_ = 0;
  std::atomic<bool> stop_{false};
  bool running_ = false;
  sem_t done_{};
};
