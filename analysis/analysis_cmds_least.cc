// Handlers that do nothing yet: each answers success until its subsystem is built.
#include "analysis/analysis_cmds.h"

#include "core/host_cmd.h"

// None of these handlers names its parameters, because none of them reads or writes anything: each
// returns HOST_CMD_OK at once. The value passed in and whatever lies behind the two pointers
// therefore play no part in the answer, and null pointers are as good as any here. No state is
// shared, so init, start, stop and config calls may come in any order, or be repeated, with the
// same result.
int32_t HostSetMask(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetMd(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStartVDA(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStopVDA(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetCd(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStartJpgTiming(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStopJpgTiming(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostInitVQD(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSetPollingVQD(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStartPollingVQD(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStopPollingVQD(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStartMdPack(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStopMdPack(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSMDInit(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSMDStart(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSMDStop(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSMDConfig(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSMDProcessRule(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostSMDProcessShieldRegion(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
// HOST_CMD_OK here does not mean that a version was delivered: the memory behind both pointers
// keeps what it held before the call. The same holds for HostGetFDLibVersion below.
int32_t HostSMDGetLibVersion(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStartFd(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostStopFd(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostProcessFdRule(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostProcessFdShieldRegion(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostGetFDLibVersion(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostRestartFDLib(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostProcessFDlibInsideParam(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
// The list is not looked at, so its contents cannot make this call fail.
int32_t HostFdProcessParamList(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
