// The operating-system layer: thread creation with real-time priorities, and waits
// with one time-out convention (milliseconds: -1 waits for ever, 0 tries once, any
// other value becomes an absolute deadline).
#pragma once

#include <mqueue.h>
#include <pthread.h>
#include <semaphore.h>

#include <cstdint>
#include <initializer_list>

inline constexpr int32_t kOsalMaxArgs = 10;
inline constexpr int32_t kOsalMinStack = 16384;

// Thread bodies: one pointer argument, or ten word arguments.
using OsalEntry = void* (*)(void*);
using OsalEntryWords = void* (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                 uintptr_t, uintptr_t, uintptr_t);

// The argument block of a thread with word arguments; belongs to the creator until
// the thread starts and to the thread afterwards.
struct OsalTaskArgs {
  OsalEntryWords entry;
  uintptr_t args[kOsalMaxArgs];
};

// Starts a detached SCHED_RR thread at `entry` with `arg` (argc 0 or 1).
// Returns 0 or an error number (EINVAL for no entry or argc above 1).
int OSAL_TaskCreate(pthread_t* pTid, int32_t prio, int32_t stackSize, OsalEntry entry, int32_t argc,
                    void* arg = nullptr);
// The same with argc word arguments (at most 10) passed through an argument block.
int OSAL_TaskCreate(pthread_t* pTid, int32_t prio, int32_t stackSize, OsalEntryWords entry, int32_t argc,
                    std::initializer_list<uintptr_t> words);
// Always ten arguments, always through the block.
int OSAL_TaskCreateArgs(pthread_t* pTid, int32_t prio, int32_t stackSize, OsalEntryWords entry,
                        const uintptr_t args[kOsalMaxArgs]);

void* OSAL_TaskEntry(void* block);
void* OSAL_TaskEntryArgs(void* block);
int OSAL_InitTaskAttr(pthread_attr_t* attr, int32_t prio, int32_t stackSize);
int OSAL_GetPriorityRange(int32_t* pMin, int32_t* pMax);

int OSAL_SemInit(sem_t* sem, uint32_t value);
sem_t* OSAL_SemOpen(const char* name, int flags, mode_t mode, uint32_t value);
int OSAL_SemWait(sem_t* sem, int32_t timeoutMs);
int OSAL_SemPost(sem_t* sem);
int OSAL_SemClose(sem_t* sem);
int OSAL_SemUnlink(const char* name);
int OSAL_SemDestroy(sem_t* sem);

int OSAL_MutexInit(pthread_mutex_t* mutex);
int OSAL_MutexLock(pthread_mutex_t* mutex, int32_t timeoutMs);
int OSAL_MutexUnlock(pthread_mutex_t* mutex);
int OSAL_MutexDestroy(pthread_mutex_t* mutex);

int OSAL_CondWait(pthread_cond_t* cond, pthread_mutex_t* mutex, int32_t timeoutMs);

mqd_t OSAL_MqOpen(const char* name, int flags, mode_t mode, mq_attr* attr);
long OSAL_MqReceive(mqd_t mq, char* buf, size_t len, int32_t timeoutMs, uint32_t* pPrio);
int OSAL_MqSend(mqd_t mq, const char* msg, size_t len, int32_t timeoutMs, uint32_t prio);
int OSAL_MqClose(mqd_t mq);
int OSAL_MqUnlink(const char* name);
int OSAL_MqGetAttr(mqd_t mq, mq_attr* attr);
int OSAL_MqSetAttr(mqd_t mq, const mq_attr* attr, mq_attr* old);

int OSAL_TaskCancel(pthread_t tid);
int OSAL_TaskResume(pthread_t tid);
int OSAL_TaskSuspend(pthread_t tid);
int OSAL_TaskAlive(pthread_t tid);
pthread_t OSAL_TaskSelf();

// The absolute deadline `timeoutMs` from now on the real-time clock.
void OsalDeadline(int32_t timeoutMs, timespec* ts);

// Names the calling thread (at most 15 characters are kept); `len` is not used.
int SetThreadName(const char* name, int len);
int ExitThreadName(const char* name);

// A mutex of the OS layer for std::lock_guard.
class OsalMutex {
 public:
  OsalMutex() { OSAL_MutexInit(&m_); }
  ~OsalMutex() { OSAL_MutexDestroy(&m_); }
  OsalMutex(const OsalMutex&) = delete;
  OsalMutex& operator=(const OsalMutex&) = delete;
  void lock() { OSAL_MutexLock(&m_, -1); }
  void unlock() { OSAL_MutexUnlock(&m_); }
  bool try_lock() { return OSAL_MutexLock(&m_, 0) == 0; }
  pthread_mutex_t* native() { return &m_; }

 private:
  pthread_mutex_t m_;
};
