/*
 * Names the calling thread through prctl, cutting longer names to 15 characters and a terminator.
 */
#include <sys/prctl.h>

#include <cstring>

#include "core/osal/osal.h"

int SetThreadName(const char* name, int) {
  if (!name) return 0;
  char buf[16] = {};
  std::strncpy(buf, name, sizeof(buf) - 1);
  prctl(PR_SET_NAME, buf, 0, 0, 0);
  return 0;
}

int ExitThreadName(const char*) { return 0; }
