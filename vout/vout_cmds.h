// Host commands of the display outputs.
// Each takes the checked channel, the 32-bit parameter and the assembled body, and
// returns a HostCmdResult that the dispatcher logs.
#pragma once

#include <cstdint>

int32_t HostAllocDispRegion(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 109
int32_t HostDispNop110(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 110
int32_t HostDispNop111(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 111
int32_t HostDispNop112(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 112
int32_t HostDispNop113(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 113
int32_t HostSetMenuParam(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 114
int32_t HostRefreshMenuDisp(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 115
int32_t HostSetVoStandard(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 116
int32_t HostSetVoBrightness(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 158
int32_t HostSetVgaMode(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 159
int32_t HostSetMouseCursor(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 162
int32_t HostDispNop176(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 176
int32_t HostSetVoPictureMode(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 202
int32_t HostDispNop203(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 203
int32_t HostSetMenuAreaFlags(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 220
