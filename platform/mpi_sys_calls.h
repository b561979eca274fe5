// The call log and failure injection shared by the platform modules: every MPI call
// records itself here, and a test can make the next calls of one function fail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mpi_types.h"

namespace plat {

// Records `call` with its formatted arguments and returns the injected result of
// the call (consuming one), or HI_SUCCESS when none is pending.
HI_S32 MpiEnter(const char* call, const char* fmt = nullptr, ...) __attribute__((format(printf, 2, 3)));

// The recorded calls, oldest first, as "name(args)"; the log keeps the last
// kMpiCallLogMax entries.
inline constexpr uint32_t kMpiCallLogMax = 4096;
std::vector<std::string> MpiCallLog();
void MpiClearCallLog();

// The next `count` calls of `call` return `code` (count -1: every call until cleared).
void MpiInjectFailure(const char* call, HI_S32 code, int32_t count = 1);
void MpiClearFailures();

}  // namespace plat
