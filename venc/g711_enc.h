// G.711 encoding of 16-bit PCM for the stream audio.
#pragma once

#include <cstdint>

// Encodes `samples` samples into as many bytes; aLaw non-zero A-law, else mu-law.
// Returns the bytes written.
uint32_t G711_Encode(const int16_t* pcm, uint32_t samples, uint8_t* out, uint32_t aLaw);
// The same for 16 kHz input: every second sample, so half as many bytes.
uint32_t G711_Encode16k(const int16_t* pcm, uint32_t samples, uint8_t* out, uint32_t aLaw);
uint8_t G711ALawOf(int16_t s);
uint8_t G711MuLawOf(int16_t s);
