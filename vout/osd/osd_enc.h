// What encoding uses of the OSD on encoded streams: the OSD lock of a target and the
// region, layout and rendering calls around a re-created encoder channel.
#pragma once

#include <cstdint>

#include "core/osal/osal.h"

// Target types of the OSD calls.
enum OsdTargetType : uint32_t {
  OSD_TARGET_ENC = 0,   // the encode target of an input channel
  OSD_TARGET_NONE = 1,
  OSD_TARGET_ZERO = 3,  // the zero channel
};

// The OSD lock of a target (its OsdChanRec's mutex; the zero channel's own lock for
// OSD_TARGET_ZERO), or null for a target without one.
OsalMutex* OsdLockOf(uint32_t target, uint32_t type);
// Destroys the overlay regions of an encode record's OSD lines: type 0 the stream OSD,
// 1 the snapshot OSD.
int32_t StopOsd(uint32_t record, uint32_t type);
// Lays the target's OSD lines out again for its picture size; called with its lock held.
int32_t ReConfigOsdLayout(uint32_t target, uint32_t type);
// Renders the target's OSD lines into their regions; takes the target's lock itself.
int32_t RenderOsdLines(uint32_t target, uint32_t type);
