// The watermark private block of a video frame, for the PS and RTP paths.
#pragma once

#include <cstdint>

#include "platform/mpi_venc.h"
#include "venc/pack_deliver.h"

// The 96-byte block for the frame, when the record's watermark is on and its
// information asks for one with this kind of frame (key or other) and a slice starts
// near the frame's beginning; null otherwise. The block lies in the record's
// "waterMark" slot until the next call. Called under the stream-pack lock.
const uint8_t* FrameWaterMarkBlock(const PackFrameCtx& c, const VENC_STREAM_S* frame);
