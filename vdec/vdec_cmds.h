// Host commands of decoding, network cameras and re-encoding.
// Each takes the checked channel, the 32-bit parameter and the assembled body, and
// returns a HostCmdResult that the dispatcher logs.
#pragma once

#include <cstdint>

// The number behind each declaration is the host command it serves. All the handlers have the same
// signature, so one function pointer type can hold any of them; a change to one signature has to
// be made to the whole set and to its definitions.
int32_t HostDecStart(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 147
int32_t HostDecStop(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 148
int32_t HostDecNop149(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 149
int32_t HostDecSetDspDisp(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 150
int32_t HostDecGetImg(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 151
int32_t HostDecNop152(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 152
int32_t HostDecReset(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 153
int32_t HostDecSetDelay(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 154
int32_t HostDecSetSpeed(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 155
int32_t HostDecNextFrm(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 156
int32_t HostDecSetSync(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 157
// The numbers are not contiguous: 157 is followed by 163 here, then 226, 246 and 257. A lookup by
// command number therefore cannot use the position in this list.
int32_t HostDecSetNosignal(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 163
int32_t HostDecZoom(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 164
int32_t HostIPCDecStart(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 226
int32_t HostIpcChanStop(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 227
int32_t HostDecSetAbility(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 246
int32_t HostSetIpcThirdInfo(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 248
// The definitions linked for these handlers read none of the three arguments, so success says
// nothing about the channel or the body.
int32_t HostRecodeStart(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 257
int32_t HostRecodeStop(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 258
int32_t HostRecodeSet(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 259
