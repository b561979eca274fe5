// Host commands of the video input.
// Each takes the checked channel, the 32-bit parameter and the assembled body, and
// returns a HostCmdResult that the dispatcher logs.
#pragma once

#include <cstdint>

int32_t HostViNop106(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 106
int32_t HostSetEncDspDisp(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 108
int32_t HostSetViPicParam(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 177
int32_t HostPreviewZoom(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 180
int32_t HostSetViChanMode(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 228
int32_t HostSetAllEncDspDisp(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 229
int32_t HostSetPtzByCoax(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 236
int32_t HostSetCameraBuild(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 247
