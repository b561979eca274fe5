// The graphics layers that show the host's GUI and the mouse cursor.
#pragma once

#include <cstdint>

// Clears the open-layer records and the cursor-layer bind table (InitVo).
void ResetMenuLayers();
int32_t InitFb(uint32_t layer);
int32_t SetLayerBind(uint32_t layer);
void configMenu(uint32_t disp);
