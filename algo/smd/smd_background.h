// Input conversion (log-contrast picture) and the two per-pixel background models.
#pragma once

#include <cstdint>

#include "algo/smd/smd_instance.h"

// TA / TB from the log gain and the contrast scale.
void SmdBuildTables(SmdBackground* bg, int32_t gain, int32_t scale);

// The log-contrast picture N of the grey plane.
void SmdConvert(const SmdBackground* bg, const uint8_t* grey, int w, int h, uint8_t* out);

// Updates both models with the frame and writes the raw and second masks.
void SmdUpdateModels(SmdBackground* bg, const SmdSettings& s, const uint8_t* grey, int w,
                     int h);

// Threshold of the log-contrast model from the raw model's threshold.
constexpr int32_t SmdLogThreshold(int32_t k) { return (k * 78848 + 2048) >> 16; }
