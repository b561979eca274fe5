// Picture information that the stream header parsers return.
#pragma once

#include <cstdint>

struct PicInfo {
  uint16_t width;
  uint16_t height;
  uint16_t cropRight;   // H.264: pixels cut at the right
  uint16_t cropBottom;  // H.264: lines cut at the bottom
  uint8_t bCrop;        // H.264: frame_cropping_flag
  uint8_t bInterlaced;
  uint8_t refFrames;    // H.264: num_ref_frames
  uint8_t bFlag;        // H.264: 1; MPEG-4: low_delay (1 without VOL control parameters)
  float rate;           // H.264: frame rate from the VUI timing; 25 when num_units_in_tick
                        // is 0; 0 without timing information
  uint32_t vopTimeIncRes;  // MPEG-4: vop_time_increment_resolution (0 when it is 1)
};
