// Least forms of the analysis, mask, OSD and display functions that the input
// reconfiguration and the preview binding call: each logs its call like a platform
// call and succeeds. They are weak so that the owning subsystems' definitions win.
#include "platform/mpi_sys_calls.h"
#include "platform/mpi_vo.h"
#include "vin/vi_calls.h"
#include "vin/vi_preview.h"

// Stands in for the analysis, mask and OSD work so that callers can run their whole sequence
// without it. The two queries answer false, and the other functions hand their name and arguments
// to plat::MpiEnter, returning its result where they have one. No state is kept between calls.
#define LEAST __attribute__((weak))

LEAST bool IsMdRunning(uint32_t) { return false; }
// The format and its arguments must agree in number and order, since the text is all that a call
// leaves behind.
LEAST int32_t dspStopVDA(uint32_t c, uint32_t m) { return plat::MpiEnter("dspStopVDA", "chan=%u mode=%u", c, m); }
LEAST int32_t dspStartVDA(uint32_t c, uint32_t m) { return plat::MpiEnter("dspStartVDA", "chan=%u mode=%u", c, m); }
LEAST int32_t ReconfigMD(uint32_t c) { return plat::MpiEnter("ReconfigMD", "chan=%u", c); }
// A constant answer: a dspStartMask call does not change it.
LEAST bool IsMaskActive(uint32_t) { return false; }
LEAST int32_t dspStopMask(uint32_t c) { return plat::MpiEnter("dspStopMask", "chan=%u", c); }
LEAST int32_t RescaleMaskRect(uint32_t c) { return plat::MpiEnter("RescaleMaskRect", "chan=%u", c); }
LEAST int32_t UpdateMaskValidFlag(uint32_t c) { return plat::MpiEnter("UpdateMaskValidFlag", "chan=%u", c); }
LEAST int32_t dspStartMask(uint32_t c) { return plat::MpiEnter("dspStartMask", "chan=%u", c); }
LEAST int32_t ReConfigMaskRGN(uint32_t c, uint32_t h) { return plat::MpiEnter("ReConfigMaskRGN", "chan=%u hd=%u", c, h); }
// Both numbers are logged as received, with no range check.
LEAST int32_t MoveMaskRgnToViChn(uint32_t c, uint32_t v) {
  return plat::MpiEnter("MoveMaskRgnToViChn", "chan=%u vichn=%u", c, v);
}
LEAST int32_t reConfigSmd(uint32_t c) { return plat::MpiEnter("reConfigSmd", "chan=%u", c); }
LEAST int32_t DestroyChnOsdRgn(uint32_t c) { return plat::MpiEnter("DestroyChnOsdRgn", "chan=%u", c); }
LEAST int32_t ReConfigOsdLayout(uint32_t c, uint32_t m) {
  return plat::MpiEnter("ReConfigOsdLayout", "chan=%u mode=%u", c, m);
}
LEAST int32_t ClearPrevImgKind(uint32_t c, uint32_t d, uint32_t k) {
  return plat::MpiEnter("ClearPrevImgKind", "chan=%u disp=%u kind=%u", c, d, k);
}
LEAST int32_t RefreshPrevImg(uint32_t c, uint32_t d) { return plat::MpiEnter("RefreshPrevImg", "chan=%u disp=%u", c, d); }
// Has no status to return, so the result of MpiEnter is dropped.
LEAST void SetPrevMaskBit(uint32_t d, uint32_t c, uint32_t on) {
  plat::MpiEnter("SetPrevMaskBit", "disp=%u chan=%u on=%u", d, c, on);
}
