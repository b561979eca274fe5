// How the encoder start-up starts its threads: through the system start's task
// routine, so that a test of the start runs no thread.
#pragma once

#include <cstdint>

#include "core/osal/osal.h"

// Stack of every encoder thread.
inline constexpr int32_t kEncTaskStack = 40960;

void StartEncThread(int32_t prio, OsalEntry entry, void* arg);
