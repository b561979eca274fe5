// Handlers that do nothing yet: each answers success until its subsystem is built.
#include "audio/audio_cmds.h"

#include "core/host_cmd.h"

int32_t HostSetAudioPreview(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetDecodeAudio(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetTalkBack(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetAudioAlarmLevel(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetAudioVolume(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
