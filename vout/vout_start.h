// What the system start uses of the display outputs.
#pragma once

#include <cstdint>

#include "core/osal/osal.h"

// 1 while this variant has a CVBS display.
extern uint32_t bHaveCvbsVo;
// The SD standard word of the display code: 0 PAL, 1 NTSC.
extern uint32_t g_SdStandard;
// Held by the zero-channel encoder while it takes pictures from the VO output.
extern OsalMutex VoFrameMutex;

int32_t StopVoOutput();
int32_t AllocMenuBuf();
int32_t InitVo();
// Gives the live-preview binding the devices and sizes of the started displays.
void SyncPreviewDispRecords();
