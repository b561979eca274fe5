// H.264 sequence parameter set parser (ITU-T H.264 7.3.2.1 with the VUI of Annex E, up
// to the timing information): picture size, cropping, interlacing, reference frames
// and frame rate.
#pragma once

#include <cstdint>

#include "vdec/demux/bit_reader.h"
#include "vdec/demux/demux_log.h"
#include "vdec/demux/pic_info.h"

// Largest SPS (emulation-prevention bytes removed) that is parsed; the rest is cut.
inline constexpr uint32_t kSpsMaxBytes = 2048;

// data points at a start code (00 00 00 01 or 00 00 01) followed by the SPS NAL unit.
// Sets bFlag = 1 and clears rate; returns 1 when the SPS is accepted, else 0.
int32_t H264_ParseSps(const uint8_t* data, uint32_t len, PicInfo* info,
                      const DemuxLogSink& log = {});

// The SPS fields behind the NAL header, emulation-prevention bytes already removed.
int32_t AVCDEC_interpret_sps(BitReader* r, PicInfo* info, const DemuxLogSink& log = {});

// Copies the NAL unit payload at src (up to the next start code or len) to dst without
// its emulation-prevention bytes; returns the bytes written (at most cap).
uint32_t H264RemoveEmulation(const uint8_t* src, uint32_t len, uint8_t* dst, uint32_t cap);
