// Cascade position 0: the PCIV channels that carry a further chip's live pictures
// here, for preview windows and for analysis. Each call sends its link message to
// the chip that captures the channel. Results: 0, -1 for a refused argument or an
// absent further chip, or the failing platform result.
#pragma once

#include <cstdint>

int32_t CreatePcivPreview(uint32_t pcivChn, uint32_t chan, uint32_t width, uint32_t height, uint32_t wait);
int32_t SetPcivPreview(uint32_t chan, uint32_t display, uint32_t voChn, uint32_t pcivChn, uint32_t throughVpss,
                       uint32_t value, uint32_t wait);
int32_t StopPcivPreview(uint32_t chan, uint32_t voDev, uint32_t voChn, uint32_t pcivChn, uint32_t wait);
int32_t DestroyPcivPreview(uint32_t pcivChn, uint32_t chan, uint32_t wait);
int32_t CreatePcivForVca(uint32_t pcivChn, uint32_t vcaChan, uint32_t width, uint32_t height, uint32_t wait);
int32_t DestroyPcivForVca(uint32_t vcaChan, uint32_t wait);
// The input channel that analysis channel `vcaChan` analyses (set by the analysis
// service before it asks for a PCIV channel).
int32_t SetVcaRealChan(uint32_t vcaChan, uint32_t chan);
