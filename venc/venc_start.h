// What the system start and the control core use of encoding and stream output.
#pragma once

#include <cstdint>

int32_t InitStreamPack();
int32_t InitStreamPool();
int32_t InitEncode();
// Buffer fill level `idx` (0 to 3) of an input channel: the sum of the encoder's and
// the stream pool's level words.
uint32_t GetChanBufLevel(uint32_t chan, uint32_t idx);
