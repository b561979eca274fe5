/*
 * Moves stream bytes from the ring shared with the host into a channel's demultiplexer, one locked
 * pass at a time, driven by a polling thread. A pass samples the host's write offset, works on its
 * own copy of the ring state, and publishes the read offset last. Control comes from outside
 * through bDecoding and the reset mask.
 */
#include "vdec/dec_download.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "core/dsp_init_para.h"
#include "core/wire/dsp_init_para.h"
#include "vdec/demux/ps_demux.h"

std::atomic<uint32_t> g_DecResetMask{0};

namespace {

constexpr useconds_t kReadyStepUs = 5000;
constexpr useconds_t kIdleUs = 100000;
constexpr useconds_t kResetStepUs = 10000;  // the board's short sleep is one tick
constexpr useconds_t kPollUs = 20000;

// The host writes offset 12, this chip offset 16: each one aligned 32-bit word.
uint32_t LoadWord(const uint32_t* w) { return __atomic_load_n(w, __ATOMIC_ACQUIRE); }
void StoreWord(uint32_t* w, uint32_t v) { __atomic_store_n(w, v, __ATOMIC_RELEASE); }

}  // namespace

int32_t DecDownloadPass(uint32_t c) {
  if (c >= kDecChanMax) return DEC_PASS_IDLE;
  // Tested before the lock, so a channel in reset is left without waiting for inputLock.
  if (g_DecResetMask.load() & (1u << c)) return DEC_PASS_IN_RESET;
  vDecParam& p = g_vDecParam[c];
  DecInputState& s = g_DecInputState[c];
  std::lock_guard<OsalMutex> g(p.inputLock);
  if (!s.desc || !s.in.ringBuf || s.in.ringSize == 0) return DEC_PASS_IDLE;
  const uint32_t write = LoadWord(&s.desc->writeOff);
  if (write >= s.in.ringSize) {
    // A write offset the host cannot mean: nothing is taken until it is sound.
    if (s.badWriteLogged != write + 1) {
      printf("dspDownStream chan %u: write offset %u outside ring of %u, nothing taken\n", c, write, s.in.ringSize);
      s.badWriteLogged = write + 1;
    }
    return DEC_PASS_IDLE;
  }
  s.badWriteLogged = 0;
  s.in.ringWrite = write;
  DemuxRingUpdateAvail(&s.in);
  int32_t res = DEC_PASS_IDLE;
  if (s.in.ringAvail >= kDecRingMinTake) {
    PSDEMUX_Process(&s.in, s.psDemux);
    res = DEC_PASS_DEMUXED;
  }
  // Released only after the demultiplexer has run, because the host may overwrite everything
  // before this offset. A pass with too few bytes stores the unchanged value again.
  StoreWord(&s.desc->readOff, s.in.ringRead);
  return res;
}

void* thread_downloadStream(void* arg) {
  auto* p = static_cast<vDecParam*>(arg);
  while (!IsDspReady()) usleep(kReadyStepUs);
  SetThreadName("dspDownStream", 0);
  for (;;) {
    // A channel switched on during this sleep waits up to 100 ms for its first pass.
    if (!p->bDecoding) {
      usleep(kIdleUs);
      continue;
    }
    if (DecDownloadPass(p->chan) == DEC_PASS_IN_RESET) {
      usleep(kResetStepUs);
      continue;
    }
    usleep(kPollUs);
  }
  return nullptr;
}
