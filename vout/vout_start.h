// What the system start uses of the display outputs.
#pragma once

#include <cstdint>

// 1 while this variant has a CVBS display.
extern uint32_t bHaveCvbsVo;
// The SD standard word of the display code: 0 PAL, 1 NTSC.
extern uint32_t g_SdStandard;

int32_t StopVoOutput();
int32_t AllocMenuBuf();
int32_t InitVo();
