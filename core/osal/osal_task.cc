// Thread creation: detached SCHED_RR threads with an explicit priority and stack.
//
// Where the system refuses real-time scheduling (an unprivileged PC), or where
// DSPMEDIA_NO_RT is set, the thread runs with normal scheduling instead.
#include <sched.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/osal/osal.h"

namespace {

// Unset, empty and exactly "0" leave real-time scheduling on; other values, even "00", turn it
// off.
bool RealTimeDisabled() {
  const char* v = std::getenv("DSPMEDIA_NO_RT");
  return v && *v && std::strcmp(v, "0") != 0;
}

// pthread_create with the attributes, then with normal scheduling if the
// real-time policy is refused.
int CreateWithFallback(pthread_t* pTid, pthread_attr_t* attr, OsalEntry start, void* arg) {
  // With real time disabled the first attempt is skipped. Only EPERM leads on to the second one;
  // success and other errors such as EAGAIN go straight back to the caller.
  if (!RealTimeDisabled()) {
    int r = pthread_create(pTid, attr, start, arg);
    if (r != EPERM) return r;
  }
  // The new thread now takes its scheduling from the creating thread; stack size and detached
  // state stay as prepared.
  pthread_attr_setinheritsched(attr, PTHREAD_INHERIT_SCHED);
  // The policy goes first because the priority is checked against it: 0 is valid for SCHED_OTHER
  // but lies below the SCHED_RR range.
  pthread_attr_setschedpolicy(attr, SCHED_OTHER);
  sched_param sp{};
  pthread_attr_setschedparam(attr, &sp);
  return pthread_create(pTid, attr, start, arg);
}

// Copies the words into a heap block that the trampoline frees in the new thread. The caller must
// have checked argc against kOsalMaxArgs.
int CreateThroughBlock(pthread_t* pTid, int32_t prio, int32_t stackSize, OsalEntryWords entry,
                       const uintptr_t* args, int32_t argc, OsalEntry trampoline) {
  pthread_attr_t attr;
  int r = OSAL_InitTaskAttr(&attr, prio, stackSize);
  if (r != 0) return r;
  // calloc leaves the words from argc on at zero, so with argc 3 the body gets seven zeros after
  // its three arguments.
  auto* block = static_cast<OsalTaskArgs*>(std::calloc(1, sizeof(OsalTaskArgs)));
  if (!block) {
    pthread_attr_destroy(&attr);
    return ENOMEM;
  }
  block->entry = entry;
  for (int32_t i = 0; i < argc; ++i) block->args[i] = args[i];
  pthread_t local;
  r = CreateWithFallback(pTid ? pTid : &local, &attr, trampoline, block);
  // Without a thread nobody else frees the block. After a success it belongs to the thread, which
  // may already have freed it.
  if (r != 0) std::free(block);
  pthread_attr_destroy(&attr);
  return r;
}

}  // namespace

int OSAL_GetPriorityRange(int32_t* pMin, int32_t* pMax) {
  int lo = sched_get_priority_min(SCHED_RR);
  int hi = sched_get_priority_max(SCHED_RR);
  if (lo < 0 || hi < 0) return -1;
  if (pMin) *pMin = lo;
  if (pMax) *pMax = hi;
  return 0;
}

// On success the caller must destroy attr; after a failure there is nothing left to destroy.
int OSAL_InitTaskAttr(pthread_attr_t* attr, int32_t prio, int32_t stackSize) {
  int r = pthread_attr_init(attr);
  if (r != 0) return r;
  int32_t lo = 0, hi = 0;
  if (OSAL_GetPriorityRange(&lo, &hi) != 0) {
    pthread_attr_destroy(attr);
    return EINVAL;
  }
  sched_param sp{};
  // Out-of-range priorities are clamped, not refused: with the Linux range 1 to 99, 0 becomes 1
  // and 200 becomes 99.
  sp.sched_priority = prio < lo ? lo : (prio > hi ? hi : prio);
  size_t stack = stackSize < kOsalMinStack ? kOsalMinStack : static_cast<size_t>(stackSize);
  // Without explicit scheduling the policy and priority set below would be ignored in favour of
  // the creator's.
  if ((r = pthread_attr_setinheritsched(attr, PTHREAD_EXPLICIT_SCHED)) != 0) goto fail;
  r = pthread_attr_setscope(attr, PTHREAD_SCOPE_SYSTEM);
  if (r == EOPNOTSUPP || r == ENOTSUP) r = pthread_attr_setscope(attr, PTHREAD_SCOPE_PROCESS);
  if (r != 0) goto fail;
  if ((r = pthread_attr_setschedpolicy(attr, SCHED_RR)) != 0) goto fail;
  if ((r = pthread_attr_setdetachstate(attr, PTHREAD_CREATE_DETACHED)) != 0) goto fail;
  if ((r = pthread_attr_setschedparam(attr, &sp)) != 0) goto fail;
  if ((r = pthread_attr_setstacksize(attr, stack)) != 0) goto fail;
  return 0;
fail:
  pthread_attr_destroy(attr);
  return r;
}

void* OSAL_TaskEntry(void* block) {
  // The copy lets the block go before the body runs, so a body that never returns or is cancelled
  // does not keep it allocated.
  OsalTaskArgs a = *static_cast<OsalTaskArgs*>(block);
  std::free(block);
  a.entry(a.args[0], a.args[1], a.args[2], a.args[3], a.args[4], a.args[5], a.args[6], a.args[7], a.args[8],
          a.args[9]);
  return nullptr;
}

void* OSAL_TaskEntryArgs(void* block) { return OSAL_TaskEntry(block); }

int OSAL_TaskCreate(pthread_t* pTid, int32_t prio, int32_t stackSize, OsalEntry entry, int32_t argc, void* arg) {
  if (!entry || argc < 0 || argc > 1) return EINVAL;
  pthread_attr_t attr;
  int r = OSAL_InitTaskAttr(&attr, prio, stackSize);
  if (r != 0) return r;
  pthread_t local;
  r = CreateWithFallback(pTid ? pTid : &local, &attr, entry, argc == 1 ? arg : nullptr);
  pthread_attr_destroy(&attr);
  return r;
}

int OSAL_TaskCreate(pthread_t* pTid, int32_t prio, int32_t stackSize, OsalEntryWords entry, int32_t argc,
                    std::initializer_list<uintptr_t> words) {
  // Fewer words than argc are refused, as the copy would read past the list; surplus words are
  // ignored.
  if (!entry || argc < 0 || argc > kOsalMaxArgs || static_cast<size_t>(argc) > words.size()) return EINVAL;
  return CreateThroughBlock(pTid, prio, stackSize, entry, words.begin(), argc, OSAL_TaskEntry);
}

int OSAL_TaskCreateArgs(pthread_t* pTid, int32_t prio, int32_t stackSize, OsalEntryWords entry,
                        const uintptr_t args[kOsalMaxArgs]) {
  if (!entry) return EINVAL;
  return CreateThroughBlock(pTid, prio, stackSize, entry, args, kOsalMaxArgs, OSAL_TaskEntryArgs);
}

int OSAL_TaskCancel(pthread_t tid) { return pthread_cancel(tid); }
int OSAL_TaskResume(pthread_t tid) { return pthread_kill(tid, SIGCONT) == 0 ? 0 : -1; }
int OSAL_TaskSuspend(pthread_t tid) { return pthread_kill(tid, SIGSTOP) == 0 ? 0 : -1; }
int OSAL_TaskAlive(pthread_t tid) { return pthread_kill(tid, 0) == 0 ? 0 : -1; }
pthread_t OSAL_TaskSelf() { return pthread_self(); }
