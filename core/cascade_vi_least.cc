// Least forms of the OSD pieces the cascade PCIV paths call (see the header). Each
// is logged like a platform call and succeeds.
#include "core/cascade_vi_least.h"

#include "platform/mpi_sys_calls.h"

__attribute__((weak)) bool SetOsdAutoColorFromFlags(uint32_t, const uint8_t*) { return false; }

__attribute__((weak)) int32_t RenderOsdLines(uint32_t chan) { return plat::MpiEnter("RenderOsdLines", "chan=%u", chan); }
