// What the encoder set-up reads of the video input: one place, so that the records
// follow the input's description.
#pragma once

#include <cstdint>

struct EncViSrc {
  uint32_t vs;  // video standard
  uint32_t sizeClass;
  uint32_t fps;
  uint32_t width, height;
  uint32_t bHd;
  uint32_t ownerChip;
  uint32_t bClosed;
  uint32_t bStaticMode;
  uint32_t mainVpssGrp;
  uint32_t bDoubleVpss;
  uint32_t secondVpssGrp;
  uint32_t viDev, viChn;
};

// The description of input channel `chan` (below 32); false outside.
bool EncViSrcOf(uint32_t chan, EncViSrc* out);
// Width, height, rate, HD flag and size class of a standard ("VS_NON" for an unknown one).
void EncStdInfo(uint32_t vs, uint32_t* width, uint32_t* height, uint32_t* fps, uint32_t* bHd, uint32_t* sizeClass);
// Boards whose inputs carry HD standards.
bool EncIsHdViType(uint32_t viType);
// The frame rate the VI channel of input `chan` delivers while its frame-rate
// control thins the capture (read under the channel's viAttrLock); false when the
// channel passes every captured frame or its attributes cannot be read.
bool EncViThinnedRate(uint32_t chan, uint32_t* fps);
