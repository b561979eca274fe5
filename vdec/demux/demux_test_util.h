// Test and fuzz helpers: an input ring that is fed in pieces, and a log sink that keeps
// the lines.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vdec/demux/demux_log.h"
#include "vdec/demux/demux_ring.h"

namespace demuxtest {

struct TestRing {
  std::vector<uint8_t> mem;
  DemuxInput in{};

  TestRing(uint32_t size, uint32_t spare, uint32_t start = 0) : mem(size + spare) {
    in.ringBuf = mem.data();
    in.ringSize = size;
    in.ringSpare = spare;
    in.ringRead = in.ringWrite = start % size;
    in.bNeedStreamHeader = 1;
  }
  uint32_t Waiting() const {
    return in.ringWrite >= in.ringRead ? in.ringWrite - in.ringRead
                                       : in.ringWrite + in.ringSize - in.ringRead;
  }
  // Room for the host: it never lets the write offset catch the read offset.
  uint32_t Free() const { return in.ringSize - 1 - Waiting(); }
  // Writes up to n bytes as the host does; returns the bytes written.
  size_t Write(const uint8_t* p, size_t n) {
    size_t k = n < Free() ? n : Free();
    for (size_t i = 0; i < k; ++i) {
      mem[in.ringWrite] = p[i];
      in.ringWrite = in.ringWrite + 1 == in.ringSize ? 0 : in.ringWrite + 1;
    }
    return k;
  }
};

// Feeds data into the ring in pieces of the sizes drawn by next() (1 or more) and runs
// step() whenever more than minAvail bytes wait, then until it stops making progress.
template <typename Next, typename Step>
void Pump(TestRing& r, const std::vector<uint8_t>& data, Next next, Step step,
          uint32_t minAvail = 255) {
  size_t pos = 0;
  int idle = 0;
  while (pos < data.size() && idle < 1000) {
    size_t want = next();
    size_t n = r.Write(data.data() + pos, want < data.size() - pos ? want : data.size() - pos);
    pos += n;
    uint32_t before = r.in.ringRead;
    if (r.Waiting() > minAvail) step();
    idle = (n == 0 && r.in.ringRead == before) ? idle + 1 : 0;
  }
  for (int i = 0; i < 64; ++i) {
    uint32_t before = r.in.ringRead;
    step();
    if (r.in.ringRead == before) break;
  }
}

struct LogLines {
  std::vector<std::string> lines;
  DemuxLogSink Sink() { return {&LogLines::Add, this}; }
  static void Add(void* self, const char* line) {
    static_cast<LogLines*>(self)->lines.emplace_back(line);
  }
  bool Has(const std::string& part) const {
    for (const auto& l : lines) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

// A small deterministic generator for piece sizes and contents.
struct Lcg {
  uint32_t s;
  explicit Lcg(uint32_t seed) : s(seed) {}
  uint32_t operator()() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
  uint32_t In(uint32_t lo, uint32_t hi) { return lo + (*this)() % (hi - lo + 1); }
};

}  // namespace demuxtest
