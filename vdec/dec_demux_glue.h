// The decoder service's side of the PS demultiplexer: one per channel, on heap
// memory, and the ring reset of a repositioned playback.
#pragma once

#include <cstdint>

#include "vdec/demux/ps_demux.h"
#include "vdec/vdec_param.h"

// The demultiplexers' lines go to the chip's log.
DemuxLogSink DecDemuxLog();
// 0 with *handle, or -1 (printed) when the memory or the creation fails.
int32_t InitPsDemux(uint32_t chan, PsDemuxState** handle);
// Empties the ring (both offsets in the host's descriptor and ours) and makes the
// demultiplexer search a map again. Runs under the channel's inputLock.
void ResetDecDemux(DecInputState* s);
// Takes one PES payload of channel `frame->chan` for its frame ring.
int32_t PsDemuxFrameCallback(const PsDemuxFrame* frame, void* user);
