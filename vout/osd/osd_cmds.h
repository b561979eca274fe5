// Host commands of the OSD.
// Each takes the checked channel, the 32-bit parameter and the assembled body, and
// returns a HostCmdResult that the dispatcher logs.
#pragma once

#include <cstdint>

// Declares the OSD command handlers with one common signature, so that a dispatcher can treat them
// alike and select by the command number noted beside each. The numbers have gaps, such as 193 to
// 196, so they cannot serve as a dense index from the first to the last. A handler gets its small
// argument through pParam and larger data through pBody.
int32_t HostSetSysTime(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 101
int32_t HostSetChanLogo(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 121
// Here and in the similar names below, the number in the name equals the command number, so the
// two must change together.
int32_t HostOsdNop122(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 122
int32_t HostStartChanLogo(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 123
int32_t HostStopChanLogo(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 124
int32_t HostInitEncOsd(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 125
int32_t HostResetEncOsd(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 126
int32_t HostStartEncOsd(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 127
int32_t HostClearPrevOsdRect(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 128
// Command 160 has its own handler, apart from the four font commands 216 to 219 at the end.
int32_t HostUpdateFontLib(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 160
int32_t HostOsdNop181(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 181
int32_t HostOsdNop182(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 182
int32_t HostOsdNop183(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 183
int32_t HostOsdNop184(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 184
int32_t HostInitDispOsd(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 185
int32_t HostOsdNop186(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 186
int32_t HostStartDispOsd(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 187
int32_t HostStopDispOsd(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 188
// The number jumps from 188 to 190; no handler is declared here for 189.
int32_t HostSetDecPic(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 190
int32_t HostOsdNop191(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 191
int32_t HostStartDecPic(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 192
int32_t HostStopDecPic(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 193
int32_t HostSetDispLogo(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 196
int32_t HostSetDispArea(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 197
int32_t HostStartDispArea(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 198
int32_t HostStopDispArea(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 199
// The numbering resumes at 212 after 199.
int32_t HostInitZeroOsd(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 212
int32_t HostStartZeroOsd(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 213
int32_t HostStopZeroOsd(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 214
// These four numbers run on without a gap, while 215 just before them has no handler here.
int32_t HostUpdateEncFontLib(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 216
int32_t HostUpdateDecFontLib(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 217
int32_t HostUpdateDispFontLib(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 218
int32_t HostUpdateZeroFontLib(uint32_t chan, uint32_t* pParam, uint8_t* pBody);  // 219
