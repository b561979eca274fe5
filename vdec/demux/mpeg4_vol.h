// MPEG-4 part 2 video object layer header parser (ISO/IEC 14496-2 6.2.3, up to the
// picture size and the interlaced flag).
#pragma once

#include <cstdint>

#include "vdec/demux/pic_info.h"

// Finds the first VOL start code (00 00 01 20..2F) in data; 1 when a valid size
// (both sides 32 to 2,048) was read, else 0 (also for a VOP before the VOL).
int32_t MPEG4_ParseVol(const uint8_t* data, uint32_t len, PicInfo* info);
