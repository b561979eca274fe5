// Video layers and the PIP layer.
#pragma once

#include <cstdint>

int32_t ResetVoVideoLayer(uint32_t disp);
int32_t StartPipLayer(uint32_t voDev);
int32_t StopPipLayer(uint32_t voDev);
