// Shared pieces of the demultiplexer fuzz targets: an input ring of a size, start
// offset and spare room chosen by the first input bytes, fed in pieces whose sizes the
// input also chooses, and a callback that reads every byte it is handed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vdec/demux/demux_test_util.h"
#include "vdec/demux/ipc_frame_info.h"

namespace fuzzin {

// Reads the header bytes of the input: ring size (256 bytes to 1 MiB, a multiple of 4),
// start offset, spare room and the piece size.
struct Layout {
  uint32_t ringSize, start, spare, piece;
  const uint8_t* data;
  size_t size;
};

inline Layout Split(const uint8_t* d, size_t n, uint32_t minSpare = 0) {
  Layout l{4096, 0, minSpare, 4096, d, n};
  if (n < 6) return l;
  l.ringSize = 256 + 4 * ((static_cast<uint32_t>(d[0]) << 8 | d[1]) % 65472u) * 4;
  l.start = 4 * ((static_cast<uint32_t>(d[2]) << 8 | d[3]) % (l.ringSize / 4));
  l.spare = minSpare + d[4] * 64u;
  l.piece = 1 + d[5] * 97u;
  l.data = d + 6;
  l.size = n - 6;
  return l;
}

// Feeds the input through the ring, running step() after every piece and at the end.
template <typename Step>
void Run(const Layout& l, Step step) {
  demuxtest::TestRing ring(l.ringSize, l.spare, l.start);
  std::vector<uint8_t> bytes(l.data, l.data + l.size);
  size_t piece = l.piece;
  demuxtest::Pump(ring, bytes, [&] { return piece; }, [&] { step(ring.in); }, 0);
}

// Touches every byte of a span so that ASan sees a read outside the ring.
inline uint32_t Touch(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t i = 0; i < n; ++i) s += p[i];
  return s;
}

inline int32_t TouchFrame(const IpcFrame* f, void*) {
  Touch(f->data.data[0], f->data.len[0]);
  Touch(f->data.data[1], f->data.len[1]);
  return f->len % 7 == 3 ? -1 : 0;  // now and then the frame store is full
}

}  // namespace fuzzin
