// Cutting a host command into type-1 pieces: each body is {u32 code, u32 channel,
// u32 parameter} and at most 4,052 data bytes; consecutive pieces carry the data
// in order, and a command without data is one piece of 12 bytes.
#pragma once

#include <cstdint>
#include <vector>

std::vector<std::vector<uint8_t>> CutHostCmd(uint32_t code, uint32_t chan, uint32_t param,
                                             const std::vector<uint8_t>& data);
