// Opening and closing single preview windows (VO channels).
#pragma once

#include <cstdint>

int32_t startVoChn(uint32_t voDev, uint32_t voChn);
int32_t startPipChn(uint32_t voDev, uint32_t voChn);
int32_t stopVoChn(uint32_t voDev, uint32_t voChn);
void InitVideoCascadeVoDev();
