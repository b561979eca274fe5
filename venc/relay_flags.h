// The stream relay's per-record flag table, sent by the host as link message 22 and
// read by stream packing.
//
// The message thread replaces the table while the stream and period threads read it:
// every access goes byte by byte through __atomic accesses, so the table stays plain
// bytes in the layout the host sends.
#pragma once

#include <cstdint>

inline constexpr uint32_t kRelayFlagTableLen = 556;

extern uint8_t g_RelayRecFlags[kRelayFlagTableLen];

// Byte `i` of the table; 0 outside it.
uint8_t RelayFlagByte(uint32_t i);
// The word of main record `rec` (bytes 4 rec to 4 rec + 3, host order); 0 outside.
uint32_t RelayRecordWord(uint32_t rec);
void SetRelayRecordWord(uint32_t rec, uint32_t v);
// Replaces the whole table with `src` (kRelayFlagTableLen bytes), or clears it.
void StoreRelayFlags(const uint8_t* src);
void ClearRelayFlags();
