/*
 * Lets platform calls log themselves and pick up results that a test has injected. MpiEnter
 * formats the arguments, appends the entry and then searches the pending injections in the order
 * they were added. One lock guards both log and injections.
 */
#include "platform/mpi_sys_calls.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>

#include "core/osal/osal.h"

namespace plat {
namespace {

struct Injection {
  std::string call;
  HI_S32 code;
  int32_t count;  // -1: for ever
};

struct CallState {
  OsalMutex lock;
  std::deque<std::string> log;
  std::vector<Injection> failures;
};

CallState& State() {
  static CallState* s = new CallState;
  return *s;
}

}  // namespace

HI_S32 MpiEnter(const char* call, const char* fmt, ...) {
  // Longer argument text is cut to 255 characters.
  char args[256] = "";
  if (fmt) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(args, sizeof(args), fmt, ap);
    va_end(ap);
  }
  CallState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  s.log.push_back(std::string(call) + "(" + args + ")");
  if (s.log.size() > kMpiCallLogMax) s.log.pop_front();
  for (auto it = s.failures.begin(); it != s.failures.end(); ++it) {
    if (it->call != call) continue;
    HI_S32 code = it->code;
    // With count 2, the second matching call brings it to 0 and removes the entry. A count of -1
    // is never decremented and hides later injections for the same call.
    if (it->count > 0 && --it->count == 0) s.failures.erase(it);
    return code;
  }
  return HI_SUCCESS;
}

std::vector<std::string> MpiCallLog() {
  CallState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  return {s.log.begin(), s.log.end()};
}

void MpiClearCallLog() {
  CallState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  s.log.clear();
}

void MpiInjectFailure(const char* call, HI_S32 code, int32_t count) {
  // A stored 0 would never be counted down and would act like -1.
  if (count == 0) return;
  CallState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  s.failures.push_back({call, code, count});
}

void MpiClearFailures() {
  CallState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  s.failures.clear();
}

}  // namespace plat
