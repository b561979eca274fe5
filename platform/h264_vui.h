// The VUI timing of an H.264 sequence parameter set. OpenH264 writes no timing, so the
// encoder puts its channel's VUI timing into every SPS it hands out.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mpi_venc.h"

namespace plat {

// Rewrites an SPS NAL unit (4-byte start code, header byte, RBSP with emulation
// prevention) so that its VUI carries the timing of `vui` (timing_info_present_flag,
// num_units_in_tick, time_scale, fixed_frame_rate_flag); every other field is kept, and
// an SPS without VUI gets one that holds the timing alone. False, with the unit left as
// it was, for a unit that is no SPS, is cut short or carries scaling matrices.
bool SpsSetVuiTiming(std::vector<uint8_t>* nal, const VENC_PARAM_H264_VUI_S& vui);

}  // namespace plat
