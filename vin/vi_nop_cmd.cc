#include "core/host_cmd.h"
#include "vin/vin_cmds.h"

// Command 106 carries nothing the video input acts on.
int32_t HostViNop106(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
