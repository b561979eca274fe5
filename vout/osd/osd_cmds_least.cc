// Handlers that do nothing yet: each answers success until its subsystem is built.
#include "vout/osd/osd_cmds.h"

#include "core/host_cmd.h"

// Gives each declared OSD command a body that returns HOST_CMD_OK at once. The parameters are
// unnamed and never read, so null pointers and out-of-range channels are accepted too. No state is
// kept, so the commands may come in any order and as often as the host likes. The host cannot tell
// from the result that nothing was drawn or stored.
int32_t HostSetSysTime(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetChanLogo(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
// Has the same body as its neighbours, so the name alone sets it apart.
int32_t HostOsdNop122(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStartChanLogo(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStopChanLogo(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostInitEncOsd(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostResetEncOsd(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStartEncOsd(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostClearPrevOsdRect(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
// A handler defined in a second linked source would clash with the one here, so a real version has
// to replace its line rather than join it.
int32_t HostUpdateFontLib(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostOsdNop181(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostOsdNop182(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostOsdNop183(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostOsdNop184(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostInitDispOsd(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostOsdNop186(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStartDispOsd(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStopDispOsd(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetDecPic(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostOsdNop191(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStartDecPic(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStopDecPic(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetDispLogo(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetDispArea(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStartDispArea(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStopDispArea(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
// Starting without this call succeeds just the same, as no handler here checks for an earlier one.
int32_t HostInitZeroOsd(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStartZeroOsd(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStopZeroOsd(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostUpdateEncFontLib(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostUpdateDecFontLib(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostUpdateDispFontLib(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
// The signature must match the header exactly; a changed parameter type would make a new overload
// and leave the declared function undefined at link time.
int32_t HostUpdateZeroFontLib(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
