// Picture size of a JPEG file from its frame header (SOF0 or SOF1).
#pragma once

#include <cstdint>

#include "vdec/demux/pic_info.h"

// Walks the markers from the start, never into the last 128 bytes of data; 0 with
// width and height, or -1 (another frame type, a bad marker or the end of data).
int32_t JPEG_GetPictureSize(const uint8_t* data, uint32_t len, PicInfo* info);
