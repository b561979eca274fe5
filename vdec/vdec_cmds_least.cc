// Handlers that do nothing yet: each answers success until its subsystem is built.
#include "vdec/vdec_cmds.h"

#include "core/host_cmd.h"

// The parameters are unnamed because nothing reads them: a null pParam or pBody is accepted and
// the channel is not checked again. These are ordinary definitions, not weak ones like
// PsDemuxFrameCallback, so a handler defined elsewhere must replace its line here, or the link
// fails on a duplicate symbol.
int32_t HostDecStart(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDecStop(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDecNop149(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDecSetDspDisp(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
// Success leaves *pParam and the body just as the caller passed them; no result is written into
// either.
int32_t HostDecGetImg(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDecNop152(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDecReset(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDecSetDelay(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDecSetSpeed(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDecNextFrm(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDecSetSync(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDecSetNosignal(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDecZoom(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
// No decoder record is touched, so a start followed by a stop leaves g_vDecParam and
// g_DecInputState unchanged.
int32_t HostIPCDecStart(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostIpcChanStop(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDecSetAbility(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetIpcThirdInfo(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostRecodeStart(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostRecodeStop(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostRecodeSet(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
