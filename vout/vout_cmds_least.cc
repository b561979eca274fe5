// Display handlers that do nothing yet: each answers success until it is built.
#include "core/host_cmd.h"
#include "vout/vout_cmds.h"

int32_t HostSetVoStandard(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetVgaMode(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
