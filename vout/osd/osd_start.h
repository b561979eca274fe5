// What the system start uses of the OSD.
#pragma once

#include <cstdint>

// The OSD's font buffers (4,096 and 267,616 bytes), null until the OSD has them.
extern uint8_t* g_pOsdAsciiFont;
extern uint8_t* g_pOsdFontLib;

int32_t InitOsd();
