// Talkback and playback audio are not built yet: their set-up has nothing to do.
#include "audio/audio_steps.h"

int32_t InitTalkBack() { return 0; }
int32_t InitAudioDec() { return 0; }
