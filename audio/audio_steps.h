// Set-up steps of InitAudio that belong to talkback and playback audio.
#pragma once

#include <cstdint>

int32_t InitTalkBack();
int32_t InitAudioDec();
