// Host commands of audio.
// Each takes the checked channel, the 32-bit parameter and the assembled body, and
// returns a HostCmdResult that the dispatcher logs.
#pragma once

#include <cstdint>

int32_t HostSetAudioPreview(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 118
int32_t HostSetDecodeAudio(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 119
int32_t HostSetTalkBack(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 120
int32_t HostSetAudioAlarmLevel(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 224
int32_t HostSetAudioVolume(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 260
