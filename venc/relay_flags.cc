#include "venc/relay_flags.h"

uint8_t g_RelayRecFlags[kRelayFlagTableLen];
