// Handlers that do nothing yet: each answers success until its subsystem is built.
#include "vout/vout_cmds.h"

#include "core/host_cmd.h"

int32_t HostAllocDispRegion(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDispNop110(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDispNop111(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDispNop112(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDispNop113(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetMenuParam(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostRefreshMenuDisp(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetVoStandard(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetVoBrightness(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetVgaMode(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetMouseCursor(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDispNop176(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetVoPictureMode(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDispNop203(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetMenuAreaFlags(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
