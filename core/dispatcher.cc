/*
 * Runs host commands one at a time: the code selects a table entry, the entry's type decides which
 * channels are accepted, the further chips of a cascade get the command, and then the local
 * handler runs. One mutex is held throughout, and a second one around handlers of counted input
 * channels. Counters in the shared task status are raised before and after each step that can
 * block. The channel counts must be filled in first, since with zero counts ordinary channels are
 * refused.
 */
#include "core/dispatcher.h"

#include <bit>
#include <cstdio>
#include <mutex>

#include "core/cascade_master.h"
#include "core/dsp_chan_counts.h"
#include "core/host_cmd.h"
#include "core/task_status.h"
#include "core/vi_type.h"
#include "core/wire/dsp_init_para.h"

DspChanCounts g_DspChanCnt;
uint32_t g_ChanMaskCount;

namespace {

OsalMutex g_cmdMutex;  // the dispatcher mutex

// Progress words of task-status block 5.
enum DispatchPos : uint32_t {
  // Most of these are pairs of counters. While the first of a pair is ahead of the second, the
  // thread is inside that step, so a stuck command can be located from outside.
  kPosLock = 0, kPosLocked = 1, kPosChan = 2, kPosCode = 3, kPosType = 4,
  kPosCfgLock = 5, kPosCfgLocked = 6, kPosForward = 7, kPosForwardChip = 8, kPosForwarded = 9,
  kPosCall = 10, kPosCalled = 11, kPosCfgUnlock = 12, kPosCfgUnlocked = 13, kPosUnlock = 14, kPosUnlocked = 15,
};

uint32_t* DispatchWords() { return g_TaskStatus[kTaskBlockDispatch].pos; }

// Holds the dispatcher mutex for one command and counts around taking and leaving it.
class CmdLock {
 public:
  CmdLock() {
    BumpShared(DispatchWords()[kPosLock]);
    g_cmdMutex.lock();
    BumpShared(DispatchWords()[kPosLocked]);
  }
  ~CmdLock() {
    BumpShared(DispatchWords()[kPosUnlock]);
    g_cmdMutex.unlock();
    BumpShared(DispatchWords()[kPosUnlocked]);
  }
  CmdLock(const CmdLock&) = delete;
  CmdLock& operator=(const CmdLock&) = delete;
};

bool ChanAccepted(HostChanType type, uint32_t code, uint32_t chan) {
  const DspChanCounts& n = g_DspChanCnt;
  switch (type) {
    case kChanNone:
      return true;
    case kChanInput:
      // The zero channel and codes 121 to 124 pass whatever the channel count is, so their
      // handlers cannot rely on chan being below it.
      return chan < n.encChanCnt || chan == kZeroChan || (code >= 121 && code <= 124);
    case kChanDecoder:
      // Plain decoders come first, then camera decoders up to 2 * IpcChanCnt + 31, which is 39 for
      // four cameras, then one extra index. Code 225 passes with any channel.
      return (chan < n.decChanCnt && chan < kMaxDecChan) ||
             (chan >= kIpcDecFirst && chan <= 2 * n.IpcChanCnt + 31) || chan == ExtraIpcDecIdx(n.IpcChanCnt) ||
             code == 225;
    case kChanDisplay:
      return chan < n.dispChanCnt;
  }
  return false;
}

// Position 0 of a cascade hands every command to the further chips before running it.
void ForwardToSlaves(uint32_t code, uint32_t chan, uint32_t* pParam, uint8_t* pBody) {
  const DspInitPara* dip = g_pDspInitPara;
  if (!dip || !IsCascadeViType(dip->viType) || dip->dspIdx != 0) return;
  uint8_t* body = pBody;
  // For these two codes the data to send lies in the init parameters, not in the caller's body.
  if (code == 160) body = g_pDspInitPara->fontArea;
  if (code == 215) body = g_pDspInitPara->chanParam;
  uint32_t* w = DispatchWords();
  for (int32_t k = 0; k < g_RemoteChips.count; ++k) {
    BumpShared(w[kPosForward]);
    StoreShared(w[kPosForwardChip], static_cast<uint32_t>(k));
    ForwardCmdToSlave(k, code, chan, pParam, body);
    BumpShared(w[kPosForwarded]);
  }
}

}  // namespace

void InitCmdMutex() { StoreShared(g_TaskStatus[kTaskBlockDispatch].inUse, 1); }

// Built on first use, which the language makes thread-safe, so other subsystems may take it before
// any set-up call.
OsalMutex& ChanCfgMutex() {
  static OsalMutex m;
  return m;
}

int32_t DispatchHostCmd(const HostCmdEntry* table, uint32_t code, uint32_t chan, uint32_t* pParam, uint8_t* pBody) {
  CmdLock cmdLock;
  uint32_t* w = DispatchWords();
  // Unsigned on purpose of the next check: a code just below the first one wraps to 4294967295, so
  // one comparison refuses codes on both sides of the table.
  uint32_t cmdIdx = code - kHostCmdFirst;
  if (cmdIdx >= kHostCmdCount) {
    printf("HOST CMD FUNC err1\n");
    return HOST_CMD_BAD_CODE;
  }
  const HostCmdEntry& e = table[cmdIdx];
  HostChanType type = HostCmdChanType(e);
  StoreShared(w[kPosChan], chan);
  StoreShared(w[kPosCode], code);
  StoreShared(w[kPosType], type);
  if (!ChanAccepted(type, code, chan)) {
    printf("HOST CMD FUNC err2,chan=%d,type=%d,encChanCnt=%d,cmd=%d\n", chan, type, g_DspChanCnt.encChanCnt, code);
    return HOST_CMD_BAD_CHAN;
  }
  // The channel of such a command is not checked, so handlers and further chips get 0 in its
  // place. The status word above keeps the number the host sent.
  if (type == kChanNone) chan = 0;
  ForwardToSlaves(code, chan, pParam, pBody);
  // Taken after the forwarding, so link traffic does not hold up other threads that need this
  // mutex. Input commands let through with a channel outside the count run without it.
  std::unique_lock<OsalMutex> cfgLock(ChanCfgMutex(), std::defer_lock);
  if (type == kChanInput && chan < g_DspChanCnt.encChanCnt) {
    BumpShared(w[kPosCfgLock]);
    cfgLock.lock();
    BumpShared(w[kPosCfgLocked]);
  }
  int32_t ret = HOST_CMD_OK;
  BumpShared(w[kPosCall]);
  // An entry without a handler is logged and still returns HOST_CMD_OK.
  if (e.handler) {
    ret = e.handler(chan, pParam, pBody);
  } else {
    printf("func %s cmdIdx %d has no handler\n", "SendCmdToDsp", cmdIdx);
  }
  BumpShared(w[kPosCalled]);
  if (ret != HOST_CMD_OK) printf("func %s chan %d cmdIdx %d error %#x\n", "SendCmdToDsp", chan, cmdIdx, ret);
  // Released before the dispatcher mutex, which goes when the function returns; this is the
  // reverse of the locking order.
  if (cfgLock.owns_lock()) {
    BumpShared(w[kPosCfgUnlock]);
    cfgLock.unlock();
    BumpShared(w[kPosCfgUnlocked]);
  }
  return ret;
}

int32_t SendCmdToDsp(uint32_t code, uint32_t chan, uint32_t* pParam, uint8_t* pBody) {
  return DispatchHostCmd(HostCmdTable, code, chan, pParam, pBody);
}

bool HostChanInRange(const char* func, uint32_t chan, uint32_t count) {
  if (chan < count) return true;
  printf("func %s chan %d out of range (%d records)\n", func, chan, count);
  return false;
}

uint32_t GetChanMaskCount() {
  const DspInitPara* dip = g_pDspInitPara;
  uint32_t n = g_DspChanCnt.encChanCnt;
  if (!dip || n == 0) return 0;
  uint32_t mask = dip->reserved[reserved_word::kChanMask];
  // Shifting a 32-bit value by 32 is undefined, so a full count skips the masking. With four
  // channels a word of 0x35 is cut to 0x5, giving 2.
  if (n < 32) mask &= (1u << n) - 1;
  return static_cast<uint32_t>(std::popcount(mask));
}

int32_t HostNop(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
