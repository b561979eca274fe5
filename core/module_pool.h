// Pools of platform channel numbers per module, and pools of byte values.
#pragma once

#include <cstdint>

// Module ids with a channel pool, and their slot counts.
inline constexpr int32_t kPoolModVdec = 5;     // decoder channels, 64
inline constexpr int32_t kPoolModGroup = 6;    // encoder groups, 144
inline constexpr int32_t kPoolModVpss = 8;     // VPSS groups, 128
inline constexpr int32_t kPoolModRgn = 18;     // region handles, 1,024

void InitModuleChan();
// Takes the lowest free slot of the module's pool; 0, or -1 when full or unknown.
int32_t QueModuleChan(int32_t modId, uint32_t* pChan);
// Takes `wanted` when it lies in the pool and is free, else the lowest free slot.
int32_t QueModuleChanWithGivenNum(int32_t modId, uint32_t wanted, uint32_t* pChan);
// Frees a slot; -1 for an unknown module or a slot outside the pool.
int32_t DeQueModuleChan(int32_t modId, uint32_t chan);

inline constexpr uint32_t kModulePools = 1;
inline constexpr uint32_t kModulePoolEntries = 128;

void InitModulePool();
// Stores `value` in the first entry not in the pool; -1 when all are in use.
int32_t PutModulePool(uint32_t pool, uint8_t value);
// Takes the value of the first entry in the pool; -1 when it is empty.
int32_t GetModulePool(uint32_t pool, uint8_t* pValue);
