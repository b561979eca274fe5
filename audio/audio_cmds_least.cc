// Handlers of audio that need playback or talkback, not built yet: each answers success.
#include "audio/audio_cmds.h"

#include "core/host_cmd.h"

int32_t HostSetDecodeAudio(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetTalkBack(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
