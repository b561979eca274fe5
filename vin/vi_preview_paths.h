// The pieces of the preview binding that its local, cascade-VI and PCIV paths share.
#pragma once

#include <cstdint>

#include "platform/mpi_sys.h"
#include "platform/mpi_vo.h"
#include "vin/vi_param.h"

// How input channel `chan` reaches the windows of display `disp` on this chip.
enum class PrevPath : uint8_t {
  kLocal,      // captured here; on a further chip every channel it is asked to show
  kCascadeVi,  // position 0: a remote channel on a video-cascade display (mode 1)
  kPciv,       // position 0: a remote channel through a PCIV preview channel (mode 2)
  kNone,       // position 0: a remote channel on a display without a cascade path
};
PrevPath PreviewPathOf(uint32_t chan, uint32_t disp);
// The video-cascade mode of display `disp` (0 outside the table).
uint32_t CascadeModeOf(uint32_t disp);

constexpr bool IsHdVoDev(uint32_t dev) { return dev == 0 || dev == 1 || dev == 8; }
inline MPP_CHN_S VoDest(uint32_t dev, uint32_t chn) {
  return {HI_ID_VOU, static_cast<HI_S32>(dev), static_cast<HI_S32>(chn)};
}
// Starts the VO channel unless it runs already; 0 or startVoChn's result.
int32_t StartVoIfNeeded(uint32_t dev, uint32_t chn);
// The VO channel's attributes; 0, or -1 after printing the failure.
int32_t ReadVoChnAttr(uint32_t dev, uint32_t chn, VO_CHN_ATTR_S* attr);
// Keeps the window rectangle of the VO channel as the channel's rectangle on `disp`.
void StoreWindowRect(ViParam& p, uint32_t disp, const VO_CHN_ATTR_S& attr);
// Disables the VO channel of the window that `chan` is shown in on `disp` (its bind
// is gone by then) and clears the window's flags; 0 or -1.
int32_t DisableShownWindow(uint32_t chan, uint32_t disp);
// ResetViChnAttr for a channel captured here; a remote channel's capture runs on its
// own chip, and its record here names no VI channel of this chip.
void ResetCaptureOf(uint32_t chan);

// The remote paths; each returns 0, -1 or the failing result, and updates the
// channel's window flags only once the path stands.
int32_t OpenCascadeViWindow(uint32_t chan, uint32_t disp, uint32_t dev, uint32_t voChn, bool bPip);
int32_t CloseCascadeViWindow(uint32_t chan, uint32_t disp);
int32_t OpenPcivWindow(uint32_t chan, uint32_t disp, uint32_t voChn, bool bPip, uint32_t bFromHost);
int32_t ClosePcivWindow(uint32_t chan, uint32_t disp, uint32_t bFromHost);
