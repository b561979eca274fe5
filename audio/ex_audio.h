// Moves SDI channels between their AD-chip audio and the audio embedded in the SDI
// signal, as the signal gains or loses audio.
#pragma once

#include <cstdint>

#include "vin/sdi_rx.h"

// The channel's SDI audio state (valid 0 on boards without an SDI receiver).
// 0, or -1 for a channel of another chip or a null `pInfo`.
int32_t GetExAudioInfo(uint32_t chan, SdiAudioInfo* pInfo);
// One look at one channel: switches its source when the signal's audio changed.
void CheckExAudioChan(uint32_t chan);
// Thread body "TskCheckExAudio".
void* TskCheckExAudio(void*);
