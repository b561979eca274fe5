// Host commands of encoding, snapshots and the stream pools.
// Each takes the checked channel, the 32-bit parameter and the assembled body, and
// returns a HostCmdResult that the dispatcher logs.
#pragma once

#include <cstdint>

// These handlers share one signature, so the dispatcher can call any of them alike; the number
// after each is its host command. Most come in pairs, one for a channel's main stream and one for
// its sub stream, and the zero channel has its own set.
int32_t HostEncStart(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 102
int32_t HostEncStop(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 103
int32_t HostSubEncStart(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 104
int32_t HostSubEncStop(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 105
int32_t HostEncSetParam(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 133
int32_t HostSubEncSetParam(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 134
int32_t HostEncRequestIdr(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 135
int32_t HostSubEncRequestIdr(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 136
int32_t HostGetJpegImg(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 138
int32_t HostDisableStreamPool(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 195
// On a chip set up without the zero channel, 204 to 211 answer 0 and leave the records alone. On a
// further chip of a cascade this start is ignored.
int32_t HostZeroEncStart(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 204
int32_t HostZeroEncStop(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 205
int32_t HostSubZeroEncStart(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 206
int32_t HostSubZeroEncStop(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 207
int32_t HostZeroEncRequestIdr(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 208
int32_t HostSubZeroEncRequestIdr(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 209
// The body goes both ways: a refused block, such as one with an I-frame interval of 401, is
// overwritten with the stored parameters.
int32_t HostZeroEncSetParam(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 210
int32_t HostSubZeroEncSetParam(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 211
int32_t HostSetJpegSnapParam(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 223
int32_t HostSetRtpStremPackMode(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 244
int32_t HostSetSubRtpStremPackMode(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 245
