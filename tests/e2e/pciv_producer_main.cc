// A stand-in for dspmedia in the transfer tests: it starts like a further chip and
// then pushes a fixed sequence of records through the four transfer channels, so
// that the host emulator can check what arrives.
//
// PCIV_PRODUCER_MODE=sizes (default): per channel a list of record sizes, from 4
// bytes to more than two pieces, many small ones between, so that windows wrap the
// ring. PCIV_PRODUCER_MODE=stream: records of 24 KB to 60 KB on channels 0 and 3,
// each from its own thread, for as long as the process runs.
// PCIV_PRODUCER_MODE=small: 3,000 records of 4 bytes to 4 KB on channel 0, each
// flushed at once, so that one window carries one record and hundreds of windows
// fit the ring unacknowledged.
//
// Record i of channel c: data word k is PatternWord(c, i, k); head word 4 is i, the
// record type (head word 48) 1 + i % 3. tests/e2e/test_transfer.py builds the same.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/dsp_init_para.h"
#include "core/msg_loop.h"
#include "core/osal/osal.h"
#include "core/pciv_ring.h"
#include "core/pciv_sender.h"
#include "core/wire/le.h"

namespace {

uint32_t PatternWord(uint32_t c, uint32_t i, uint32_t k) {
  return (c * 0x01000193u) ^ (i * 0x9E3779B1u) ^ (k * 0x85EBCA77u);
}

void SendRecord(uint32_t c, uint32_t i, uint32_t len, uint32_t flush) {
  std::vector<uint8_t> data(len);
  for (uint32_t k = 0; k < len / 4; ++k) wire::WrLe32(data.data() + 4 * k, PatternWord(c, i, k));
  PcivStreamHead h{};
  h.producer4 = i;
  h.dataLen = len;
  wire::WrLe32(reinterpret_cast<uint8_t*>(&h) + 48, 1 + i % 3);
  if (PciSendDataByType(c, data.data(), &h, flush) != 0) printf("producer: channel %u record %u refused\n", c, i);
}

// Sizes of channel c: the edges around one piece, several pieces, and small ones.
std::vector<uint32_t> Sizes(uint32_t c) {
  const uint32_t limit = PcivSenderOf(c)->localLen - kPcivPieceReserve;
  std::vector<uint32_t> s = {4, 168, 1024, limit - 4, limit, limit + 4, 2 * limit, 2 * limit + 100, 12};
  for (uint32_t n = 0; n < 60; ++n) s.push_back(4 * (1 + (n * 37) % (limit / 16)));
  s.push_back(3 * limit + 8);
  for (uint32_t n = 0; n < 20; ++n) s.push_back(4 * (1 + (n * 101) % (limit / 4)));
  return s;
}

constexpr uint32_t kSmallRecords = 3000;
uint32_t SmallSize(uint32_t i) { return 4 * (1 + (i * 37) % 1024); }

void* StreamThread(void* arg) {
  const uint32_t c = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(arg));
  for (uint32_t i = 0;; ++i) {
    SendRecord(c, i, 24576 + 4096 * (i % 9), 0);
    if (i % 50 == 0) printf("producer: channel %u record %u\n", c, i);
    usleep(2000);
  }
  return nullptr;
}

}  // namespace

int main() {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  if (InitPciv(1) != 0) return 1;
  while (!IsDspReady()) usleep(5000);
  for (uint32_t c = 0; c < kTransChanCnt; ++c)
    while (!PcivSenderOf(c)) usleep(5000);
  const char* mode = std::getenv("PCIV_PRODUCER_MODE");
  if (mode && !std::strcmp(mode, "stream")) {
    printf("producer: streaming on channels 0 and 3\n");
    OSAL_TaskCreate(nullptr, 0, 65536, StreamThread, 1, reinterpret_cast<void*>(uintptr_t{0}));
    OSAL_TaskCreate(nullptr, 0, 65536, StreamThread, 1, reinterpret_cast<void*>(uintptr_t{3}));
  } else if (mode && !std::strcmp(mode, "small")) {
    for (uint32_t i = 0; i < kSmallRecords; ++i) SendRecord(0, i, SmallSize(i), 1);
    printf("producer: channel 0: %u records\n", kSmallRecords);
    printf("producer: done\n");
  } else {
    for (uint32_t c = 0; c < kTransChanCnt; ++c) {
      std::vector<uint32_t> sizes = Sizes(c);
      for (uint32_t i = 0; i < sizes.size(); ++i) SendRecord(c, i, sizes[i], i % 4 == 0);
      printf("producer: channel %u: %zu records\n", c, sizes.size());
    }
    printf("producer: done\n");
  }
  for (;;) sleep(5);
}
