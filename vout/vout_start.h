// What the system start uses of the display outputs.
#pragma once

#include <cstdint>

#include "core/osal/osal.h"

// 1 while this variant has a CVBS display.
extern uint32_t bHaveCvbsVo;
// The SD standard word of the display code: 0 PAL, 1 NTSC.
extern uint32_t g_SdStandard;
// Held by the zero-channel feeder while it takes a picture from the CVBS display's
// output, and by that display's standard change.
extern OsalMutex VoFrameMutex;

int32_t StopVoOutput();
int32_t AllocMenuBuf();
int32_t InitVo();
