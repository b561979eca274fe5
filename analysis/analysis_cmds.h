// Host commands of the video analysis services.
// Each takes the checked channel, the 32-bit parameter and the assembled body, and
// returns a HostCmdResult that the dispatcher logs.
#pragma once

#include <cstdint>

// The commands here share one signature, so a single function-pointer type can hold any of them,
// and a change to one prototype has to be repeated in the rest to keep that. The body's length is
// not an argument, so a handler cannot learn from its parameters how many bytes pBody holds.
int32_t HostSetMask(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 129
int32_t HostSetMd(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 130
int32_t HostStartVDA(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 131
int32_t HostStopVDA(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 132
int32_t HostSetCd(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 145
int32_t HostSetNosignalImg(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 215
int32_t HostStartJpgTiming(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 221
int32_t HostStopJpgTiming(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 222
// The return type is a plain int32_t, so the compiler does not check that a handler returns one of
// the HostCmdResult values.
int32_t HostInitVQD(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 230
int32_t HostSetPollingVQD(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 231
int32_t HostStartPollingVQD(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 232
int32_t HostStopPollingVQD(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 233
int32_t HostStartMdPack(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 234
int32_t HostStopMdPack(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 235
// Neither pointer is const: the signature lets a handler write to the parameter and the body in
// place, so a caller must not count on finding them unchanged.
int32_t HostSMDInit(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 237
int32_t HostSMDStart(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 238
int32_t HostSMDStop(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 239
int32_t HostSMDConfig(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 240
int32_t HostSMDProcessRule(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 241
int32_t HostSMDProcessShieldRegion(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 242
// There is no output argument of its own; the status and the two writable pointers are the only
// ways back to the caller that the prototype offers.
int32_t HostSMDGetLibVersion(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 243
int32_t HostStartFd(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 249
int32_t HostStopFd(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 250
int32_t HostProcessFdRule(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 251
int32_t HostProcessFdShieldRegion(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 252
int32_t HostGetFDLibVersion(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 253
int32_t HostRestartFDLib(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 254
int32_t HostProcessFDlibInsideParam(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 255
int32_t HostFdProcessParamList(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 256
