// G.711 A-law and mu-law coding of 16-bit PCM, one code byte per sample.
//
// law non-zero selects A-law, 0 mu-law. No function checks its arguments.
#pragma once

#include <cstdint>

void G711_Encode(uint32_t law, uint32_t n, const int16_t* samples, uint8_t* codes);
// Encodes the even-index samples only (16 kHz in, 8 kHz out): n samples give n/2 codes.
void G711_Encode16k(uint32_t law, uint32_t n, const int16_t* samples, uint8_t* codes);
void G711_Decode(uint32_t law, uint32_t n, int16_t* samples, const uint8_t* codes);

void G711_AlawEncode(uint32_t n, const int16_t* samples, uint8_t* codes);
void G711_UlawEncode(uint32_t n, const int16_t* samples, uint8_t* codes);
void G711_AlawEncode16k(uint32_t n, const int16_t* samples, uint8_t* codes);
void G711_UlawEncode16k(uint32_t n, const int16_t* samples, uint8_t* codes);
void G711_AlawDecode(uint32_t n, const uint8_t* codes, int16_t* samples);
void G711_UlawDecode(uint32_t n, const uint8_t* codes, int16_t* samples);
