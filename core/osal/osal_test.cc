/*
 * Checks the OS layer against the real system: threads are started, and semaphores, a mutex and
 * the clock are used without mocks. Each thread body writes what it received into a Seen record
 * and then posts its semaphore; the test waits up to five seconds for that post before it reads
 * the record. The remaining tests read back prepared thread attributes, the results of waits and a
 * computed deadline.
 */
#include "core/osal/osal.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// Lives on the test's stack, so the test must not return before the thread has posted done.
struct Seen {
  sem_t done;
  uintptr_t words[kOsalMaxArgs] = {};
  void* arg = nullptr;
  char name[16] = {};
};
// TenWords has no pointer argument, so it finds the record here; it must be set before the thread
// starts.
Seen* g_seen = nullptr;

void* OneArg(void* arg) {
  auto* s = static_cast<Seen*>(arg);
  s->arg = arg;
  SetThreadName("osalTestThreadLongName", 0);
  prctl(PR_GET_NAME, s->name, 0, 0, 0);
  // Posting comes last: once it is seen, the test reads the record and destroys the semaphore.
  sem_post(&s->done);
  return nullptr;
}

void* TenWords(uintptr_t a0, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5, uintptr_t a6,
               uintptr_t a7, uintptr_t a8, uintptr_t a9) {
  uintptr_t w[] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9};
  std::memcpy(g_seen->words, w, sizeof(w));
  sem_post(&g_seen->done);
  return nullptr;
}

TEST(OsalTaskCreate, RefusesMissingEntryAndTooManyArguments) {
  EXPECT_EQ(OSAL_TaskCreate(nullptr, 50, 40960, static_cast<OsalEntry>(nullptr), 0), EINVAL);
  // Eleven words are supplied so that only the limit of ten can cause the refusal, not a short
  // list.
  EXPECT_EQ(OSAL_TaskCreate(nullptr, 50, 40960, TenWords, 11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), EINVAL);
  EXPECT_EQ(OSAL_TaskCreate(nullptr, 50, 40960, static_cast<OsalEntryWords>(nullptr), 2, {1, 2}), EINVAL);
}

TEST(OsalTaskCreate, OneArgumentReachesTheBodyDirectlyAndTheThreadIsNamed) {
  Seen s;
  sem_init(&s.done, 0, 0);
  ASSERT_EQ(OSAL_TaskCreate(nullptr, 50, 40960, OneArg, 1, &s), 0);
  ASSERT_EQ(OSAL_SemWait(&s.done, 5000), 0);
  EXPECT_EQ(s.arg, &s);
  EXPECT_STREQ(s.name, "osalTestThreadL");  // 15 characters kept
  sem_destroy(&s.done);
}

TEST(OsalTaskCreate, WordArgumentsArriveInOrderAndUnusedWordsAreZero) {
  Seen s;
  g_seen = &s;
  sem_init(&s.done, 0, 0);
  ASSERT_EQ(OSAL_TaskCreate(nullptr, 70, 8192, TenWords, 3, {11, 22, 33}), 0);
  ASSERT_EQ(OSAL_SemWait(&s.done, 5000), 0);
  // The seven words not listed are zero, which is what the body must see for arguments that were
  // not passed.
  uintptr_t want[kOsalMaxArgs] = {11, 22, 33};
  EXPECT_EQ(std::memcmp(s.words, want, sizeof(want)), 0);
  uintptr_t ten[kOsalMaxArgs] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(OSAL_TaskCreateArgs(nullptr, 70, 8192, TenWords, ten), 0);
  ASSERT_EQ(OSAL_SemWait(&s.done, 5000), 0);
  EXPECT_EQ(std::memcmp(s.words, ten, sizeof(ten)), 0);
  sem_destroy(&s.done);
  g_seen = nullptr;
}

TEST(OsalInitTaskAttr, ClampsPriorityAndStack) {
  int32_t lo = 0, hi = 0;
  ASSERT_EQ(OSAL_GetPriorityRange(&lo, &hi), 0);
  struct Case {
    int32_t prio, stack;
    int32_t wantPrio;
    size_t wantStack;
  } cases[] = {{0, 8192, lo, 16384}, {200, 40960, hi, 40960}, {50, 16384, 50, 16384}};
  for (const Case& c : cases) {
    pthread_attr_t attr;
    ASSERT_EQ(OSAL_InitTaskAttr(&attr, c.prio, c.stack), 0);
    sched_param sp{};
    int policy = 0, inherit = 0, detach = 0;
    size_t stack = 0;
    pthread_attr_getschedparam(&attr, &sp);
    pthread_attr_getschedpolicy(&attr, &policy);
    pthread_attr_getinheritsched(&attr, &inherit);
    pthread_attr_getdetachstate(&attr, &detach);
    pthread_attr_getstacksize(&attr, &stack);
    EXPECT_EQ(sp.sched_priority, c.wantPrio) << c.prio;
    EXPECT_EQ(stack, c.wantStack) << c.stack;
    EXPECT_EQ(policy, SCHED_RR);
    EXPECT_EQ(inherit, PTHREAD_EXPLICIT_SCHED);
    EXPECT_EQ(detach, PTHREAD_CREATE_DETACHED);
    pthread_attr_destroy(&attr);
  }
}

TEST(OsalWaits, ZeroTriesOnceAndTimedWaitsExpire) {
  sem_t sem;
  ASSERT_EQ(OSAL_SemInit(&sem, 0), 0);
  errno = 0;
  EXPECT_EQ(OSAL_SemWait(&sem, 0), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(OSAL_SemWait(&sem, 20), -1);
  EXPECT_EQ(errno, ETIMEDOUT);
  OSAL_SemPost(&sem);
  EXPECT_EQ(OSAL_SemWait(&sem, -1), 0);
  OSAL_SemDestroy(&sem);

  pthread_mutex_t m;
  OSAL_MutexInit(&m);
  ASSERT_EQ(OSAL_MutexLock(&m, -1), 0);
  // Mutex calls return the error number itself, whereas semaphore calls return -1 and set errno.
  EXPECT_EQ(OSAL_MutexLock(&m, 0), EBUSY);
  OSAL_MutexUnlock(&m);
  OSAL_MutexDestroy(&m);
}

TEST(OsalDeadline, CarriesWholeSeconds) {
  timespec before{}, ts{};
  clock_gettime(CLOCK_REALTIME, &before);
  OsalDeadline(2500, &ts);
  EXPECT_LT(ts.tv_nsec, 1000000000);
  EXPECT_GE(ts.tv_nsec, 0);
  // The nanosecond part may be negative: from 0.9 s to 3.4 s gives 3000 - 500 = 2500.
  int64_t diffMs = (ts.tv_sec - before.tv_sec) * 1000 + (ts.tv_nsec - before.tv_nsec) / 1000000;
  EXPECT_GE(diffMs, 2500);
  EXPECT_LT(diffMs, 3500);
}

}  // namespace
