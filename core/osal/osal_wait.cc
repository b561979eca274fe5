// Semaphores, mutexes, conditions and message queues with millisecond time-outs.
#include <fcntl.h>
#include <sys/time.h>

#include <cerrno>
#include <ctime>

#include "core/osal/osal.h"

void OsalDeadline(int32_t timeoutMs, timespec* ts) {
  timeval coarse{};
  gettimeofday(&coarse, nullptr);
  // A real-time clock far ahead of the time of day is not trusted.
  if (clock_gettime(CLOCK_REALTIME, ts) != 0 || ts->tv_sec > coarse.tv_sec + 1 + 30) {
    // The fallback base is the next whole second of the time of day, so such a deadline may fall
    // up to a second late.
    ts->tv_sec = coarse.tv_sec + 1;
    ts->tv_nsec = 0;
  }
  // The sum is made in 64 bits because 2500 ms is already 2500000000 ns. With tv_nsec at 700000000
  // it is 3200000000, which carries 3 seconds and leaves 200000000.
  int64_t ns = static_cast<int64_t>(ts->tv_nsec) + static_cast<int64_t>(timeoutMs) * 1000000;
  ts->tv_sec += static_cast<time_t>(ns / 1000000000);
  ts->tv_nsec = static_cast<long>(ns % 1000000000);
  // A negative time-out can leave a negative remainder: -5 ms from tv_nsec 0 gives -5000000, which
  // becomes 995000000 in the previous second.
  if (ts->tv_nsec < 0) {
    ts->tv_nsec += 1000000000;
    ts->tv_sec -= 1;
  }
}

int OSAL_SemInit(sem_t* sem, uint32_t value) { return sem_init(sem, 0, value) == 0 ? 0 : -1; }
sem_t* OSAL_SemOpen(const char* name, int flags, mode_t mode, uint32_t value) {
  return sem_open(name, flags, mode, value);
}
// Failures return -1 with the reason in errno: EAGAIN for a single try, ETIMEDOUT after a
// deadline, EINTR if a signal handler interrupts the wait.
int OSAL_SemWait(sem_t* sem, int32_t timeoutMs) {
  if (timeoutMs == 0) return sem_trywait(sem);
  if (timeoutMs == -1) return sem_wait(sem);
  timespec ts;
  OsalDeadline(timeoutMs, &ts);
  return sem_timedwait(sem, &ts);
}
int OSAL_SemPost(sem_t* sem) { return sem_post(sem); }
int OSAL_SemClose(sem_t* sem) { return sem_close(sem); }
int OSAL_SemUnlink(const char* name) { return sem_unlink(name); }
int OSAL_SemDestroy(sem_t* sem) { return sem_destroy(sem); }

int OSAL_MutexInit(pthread_mutex_t* mutex) { return pthread_mutex_init(mutex, nullptr); }
int OSAL_MutexLock(pthread_mutex_t* mutex, int32_t timeoutMs) {
  if (timeoutMs == 0) return pthread_mutex_trylock(mutex);
  if (timeoutMs == -1) return pthread_mutex_lock(mutex);
  timespec ts;
  OsalDeadline(timeoutMs, &ts);
  return pthread_mutex_timedlock(mutex, &ts);
}
int OSAL_MutexUnlock(pthread_mutex_t* mutex) { return pthread_mutex_unlock(mutex); }
int OSAL_MutexDestroy(pthread_mutex_t* mutex) { return pthread_mutex_destroy(mutex); }

// The caller must hold the mutex, and holds it again on return, time-out included. Wake-ups can be
// spurious, so the condition has to be tested again.
int OSAL_CondWait(pthread_cond_t* cond, pthread_mutex_t* mutex, int32_t timeoutMs) {
  if (timeoutMs == -1) return pthread_cond_wait(cond, mutex);
  timespec ts;
  OsalDeadline(timeoutMs, &ts);
  return pthread_cond_timedwait(cond, mutex, &ts);
}

mqd_t OSAL_MqOpen(const char* name, int flags, mode_t mode, mq_attr* attr) {
  return mq_open(name, flags, mode, attr);
}
// A time-out of 0 becomes a deadline of now, which still delivers a message that is already
// queued. len must be at least the queue's message size, or the call fails with EMSGSIZE.
long OSAL_MqReceive(mqd_t mq, char* buf, size_t len, int32_t timeoutMs, uint32_t* pPrio) {
  unsigned prio = 0;
  long r;
  if (timeoutMs == -1) {
    r = mq_receive(mq, buf, len, &prio);
  } else {
    timespec ts;
    OsalDeadline(timeoutMs, &ts);
    r = mq_timedreceive(mq, buf, len, &prio, &ts);
  }
  if (pPrio) *pPrio = prio;
  return r;
}
// The time-out matters only while the queue is full.
int OSAL_MqSend(mqd_t mq, const char* msg, size_t len, int32_t timeoutMs, uint32_t prio) {
  if (timeoutMs == -1) return mq_send(mq, msg, len, prio);
  timespec ts;
  OsalDeadline(timeoutMs, &ts);
  return mq_timedsend(mq, msg, len, prio, &ts);
}
int OSAL_MqClose(mqd_t mq) { return mq_close(mq); }
int OSAL_MqUnlink(const char* name) { return mq_unlink(name); }
int OSAL_MqGetAttr(mqd_t mq, mq_attr* attr) { return mq_getattr(mq, attr); }
int OSAL_MqSetAttr(mqd_t mq, const mq_attr* attr, mq_attr* old) { return mq_setattr(mq, attr, old); }
