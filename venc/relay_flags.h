// The stream relay's per-record flag table, sent by the host as link message 22 and
// read by stream packing.
#pragma once

#include <cstdint>

inline constexpr uint32_t kRelayFlagTableLen = 556;

extern uint8_t g_RelayRecFlags[kRelayFlagTableLen];
