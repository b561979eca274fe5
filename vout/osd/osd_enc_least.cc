// Least forms of the encoded-stream OSD calls before the OSD is built: each logs its
// call like a platform call and succeeds; the locks exist. They are weak so that the
// OSD's own definitions win. (ReConfigOsdLayout has its least form beside the video
// input's other calls.)
#include <cstdio>

#include "platform/mpi_sys_calls.h"
#include "vout/osd/osd_enc.h"

#define LEAST __attribute__((weak))

namespace {
OsalMutex g_EncOsdLock[32];
OsalMutex g_ZeroOsdLock;
}  // namespace

LEAST OsalMutex* OsdLockOf(uint32_t target, uint32_t type) {
  if (type == OSD_TARGET_ZERO) return &g_ZeroOsdLock;
  if (type == OSD_TARGET_ENC && target < 32) return &g_EncOsdLock[target];
  return nullptr;
}

LEAST int32_t StopOsd(uint32_t record, uint32_t type) {
  if (type > 1) {
    printf("StopOsd the osd enc type:%d is not supported!!!", type);
    return 0;
  }
  return plat::MpiEnter("StopOsd", "rec=%u type=%u", record, type);
}

LEAST int32_t RenderOsdLines(uint32_t target, uint32_t type) {
  return plat::MpiEnter("RenderOsdLines", "target=%u type=%u", target, type);
}
