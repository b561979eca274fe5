// The automatic colour of the OSD characters, measured on the picture under them.
#pragma once

#include <cstdint>

// OSD lines of every target: 16 with bit 0 of NetOsdType, else 8.
uint32_t OsdLineCount();
// Sets the automatic colour of each character of OSD line `line` of target `chan`
// (64: the zero channel) from the mean luma under it: below 129 white (0x7FFF), else
// black. `luma` is the picture's luma plane of `width` x `height` and `stride`.
void GetOsdColor(uint32_t chan, uint32_t line, const uint8_t* luma, uint32_t width, uint32_t height, uint32_t stride);
