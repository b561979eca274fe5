// Handlers that do nothing yet: each answers success until its subsystem is built.
#include "core/host_cmd.h"
#include "venc/venc_cmds.h"

int32_t HostGetJpegImg(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetJpegSnapParam(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
