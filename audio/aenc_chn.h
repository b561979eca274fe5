// Audio device and encoder-channel routines shared by the audio set-up, talkback and
// the encoding subsystem.
#pragma once

#include <cstdint>

#include "platform/mpi_audio.h"

inline constexpr uint32_t kAencBufFrames = 12;

// Sets the AI device's attributes, enables it and its channels with a user frame
// depth of 3. 0 or -1.
int32_t ConfigAiDev(int32_t aiDev, const AIO_ATTR_S* pAttr);
// Creates AENC channel `aencChn` (below 32, once) and binds AI aiDev/aiChan to it.
// 0, the create's platform error, or -1 when the bind fails.
int32_t CreateAencChn(int32_t aiDev, int32_t aiChan, uint32_t aencChn, uint32_t payloadType);
void DestroyAencChn(uint32_t aencChn);
// Drops every frame (stream) waiting on the channel.
void FlushAiChn(int32_t aiDev, int32_t aiChan);
void FlushAencChn(uint32_t aencChn);
