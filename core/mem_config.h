// The media-memory zone of each platform object, chosen by machine variant.
#pragma once

#include <cstdint>

// The zone SetMemConfig chooses (null: the default zone).
const char* MemConfigZone(int32_t modId, uint32_t number, uint32_t viType, uint32_t dspIdx, uint32_t hdBuild);
// Sets the zone of object `number` of module `modId`; returns the platform result.
int32_t SetMemConfig(int32_t modId, uint32_t number);
int32_t SetMemConfigWithMmzZone(int32_t modId, uint32_t number, const char* zoneName);
