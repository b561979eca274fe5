// The framebuffer devices "/dev/fb0" to "/dev/fb6" of the stand-in: the graphics
// layers. Linux screen information and pan, a mapping inside the run's physical
// memory, and our own requests for compression, show, alpha and screen origin.
#pragma once

#include <linux/fb.h>

#include <cstdint>
#include <memory>

#include "platform/dev.h"

inline constexpr uint32_t kFbLayers = 7;

// Our own requests (the Linux ones come from <linux/fb.h>).
inline constexpr unsigned long FBIOGET_COLORKEY_HIFB = 0x4690;
inline constexpr unsigned long FBIOPUT_COMPRESSION_HIFB = 0x4691;
inline constexpr unsigned long FBIOGET_ALPHA_HIFB = 0x4692;
inline constexpr unsigned long FBIOPUT_ALPHA_HIFB = 0x4693;
inline constexpr unsigned long FBIOGET_SCREEN_ORIGIN_HIFB = 0x4694;
inline constexpr unsigned long FBIOPUT_SCREEN_ORIGIN_HIFB = 0x4695;
inline constexpr unsigned long FBIOGET_SHOW_HIFB = 0x4696;
inline constexpr unsigned long FBIOPUT_SHOW_HIFB = 0x4697;

struct HIFB_ALPHA_S {
  int32_t bAlphaEnable;   // pixel alpha on
  int32_t bAlphaChannel;  // global alpha on
  uint8_t u8Alpha0;       // alpha of pixels whose alpha bit is 0
  uint8_t u8Alpha1;       // alpha of pixels whose alpha bit is 1
  uint8_t u8GlobalAlpha;
  uint8_t u8Reserved;
};

struct HIFB_POINT_S {
  int32_t s32XPos;
  int32_t s32YPos;
};

namespace plat {

// What a layer holds, for the compositor and tests.
struct FbLayerView {
  bool open;        // opened at least once
  bool shown;
  bool compression;
  fb_var_screeninfo var;
  HIFB_ALPHA_S alpha;
  HIFB_POINT_S origin;
  uint32_t phys;    // start of the layer's memory
  uint32_t memLen;
};
bool FbLayerState(uint32_t layer, FbLayerView* out);
// Forgets every layer (tests; the memory is taken anew at the next open).
void FbReset();
inline constexpr const char* kFbDevicePaths[kFbLayers] = {"/dev/fb0", "/dev/fb1", "/dev/fb2", "/dev/fb3",
                                                          "/dev/fb4", "/dev/fb5", "/dev/fb6"};
std::unique_ptr<SimDevice> FbDeviceOpen(const char* path, int flags);

}  // namespace plat
