// The download thread of a decode channel: takes the host's bytes from the input
// ring when more than 255 wait and feeds the channel's PS demultiplexer.
#pragma once

#include <atomic>
#include <cstdint>

#include "vdec/vdec_param.h"

// Fewer waiting bytes than this are never taken.
inline constexpr uint32_t kDecRingMinTake = 256;

// Bit c: decode channel c is being repositioned; its download thread keeps off the ring.
extern std::atomic<uint32_t> g_DecResetMask;

enum DecPassResult : int32_t {
  DEC_PASS_IN_RESET = -1,  // the channel's reset bit is set: nothing touched
  DEC_PASS_IDLE = 0,       // too few bytes, or a write offset outside the ring
  DEC_PASS_DEMUXED = 1,
};

// One pass over channel `c`'s ring under its inputLock: the host's write offset,
// the bytes waiting, the demultiplexer, the read offset back to the descriptor.
int32_t DecDownloadPass(uint32_t c);

// Thread "dspDownStream" of one decode channel (argument: its vDecParam).
void* thread_downloadStream(void* arg);
