// Least forms of what the image-analysis start calls before the snapshot, motion,
// cover and mask work defines it: each logs its call like a platform call and
// succeeds (a thread body returns at once). Weak, so the owners' definitions win.
#include "analysis/video_detect.h"
#include "platform/mpi_sys_calls.h"

#define LEAST __attribute__((weak))

LEAST int32_t InitJpgSnap(uint8_t*, uint32_t len) { return plat::MpiEnter("InitJpgSnap", "len=%u", len); }
LEAST int32_t InitMD() { return plat::MpiEnter("InitMD"); }
LEAST int32_t InitMask() { return plat::MpiEnter("InitMask"); }
LEAST void ClearVideoDetectState() { plat::MpiEnter("ClearVideoDetectState"); }
LEAST void InitJpgSnapLock() { plat::MpiEnter("InitJpgSnapLock"); }
LEAST void InitCdLock(uint32_t chan) { plat::MpiEnter("InitCdLock", "chan=%u", chan); }
LEAST void* TskProcessCD(void*) { return nullptr; }
LEAST void* TskProcEncJpeg(void*) { return nullptr; }
LEAST void* tskSlaveJpeg(void*) { return nullptr; }
