/*
 * Keeps a byte table of relay flags that can be replaced whole or one record word at a time while
 * other threads read it without a lock.
 */
#include "venc/relay_flags.h"

#include <cstring>

uint8_t g_RelayRecFlags[kRelayFlagTableLen];

namespace {
// Relaxed order keeps each byte whole but sets no order between bytes.
uint8_t Load(uint32_t i) { return __atomic_load_n(&g_RelayRecFlags[i], __ATOMIC_RELAXED); }
void Store(uint32_t i, uint8_t v) { __atomic_store_n(&g_RelayRecFlags[i], v, __ATOMIC_RELAXED); }
// 556 / 4 = 139 words, so record 138 is the last, at bytes 552 to 555.
bool HasWord(uint32_t rec) { return rec < kRelayFlagTableLen / 4; }
}  // namespace

uint8_t RelayFlagByte(uint32_t i) { return i < kRelayFlagTableLen ? Load(i) : 0; }

uint32_t RelayRecordWord(uint32_t rec) {
  if (!HasWord(rec)) return 0;
  uint8_t b[4];
  for (uint32_t k = 0; k < 4; ++k) b[k] = Load(rec * 4 + k);
  uint32_t v;
  std::memcpy(&v, b, 4);
  return v;
}

void SetRelayRecordWord(uint32_t rec, uint32_t v) {
  if (!HasWord(rec)) return;
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  for (uint32_t k = 0; k < 4; ++k) Store(rec * 4 + k, b[k]);
}

void StoreRelayFlags(const uint8_t* src) {
  for (uint32_t i = 0; i < kRelayFlagTableLen; ++i) Store(i, src ? src[i] : 0);
}

void ClearRelayFlags() { StoreRelayFlags(nullptr); }
