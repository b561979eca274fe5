// The table of host commands 100 to 260: channel type, reply bit, request and
// reply body sizes, and the handler of the owning subsystem.
#include "core/host_cmd_table.h"

#include "analysis/analysis_cmds.h"
#include "audio/audio_cmds.h"
#include "core/dispatcher.h"
#include "vdec/vdec_cmds.h"
#include "venc/enc_aes_cmd.h"
#include "venc/venc_cmds.h"
#include "vin/vin_cmds.h"
#include "vout/osd/osd_cmds.h"
#include "vout/vout_cmds.h"

// The position is the code: row i serves command 100 + i, so a row added or removed in the middle
// shifts every later command. The two sizes are request bytes, then reply bytes; 133 takes 72 and
// returns 72, while 137 takes none and returns 16. A second flag argument of true sets the reply
// bit, as on 138. A command served by HostNop still has its channel checked by its type, so the
// row must stay correct. constinit makes the compiler build the table, so it is complete before
// any static constructor runs.
constinit const HostCmdEntry HostCmdTable[kHostCmdCount] = {
    {HostCmdFlags(kChanNone), HostCmdSizes(256, 64), HostNop},  // 100
    {HostCmdFlags(kChanNone), HostCmdSizes(16, 0), HostSetSysTime},  // 101
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostEncStart},  // 102
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostEncStop},  // 103
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostSubEncStart},  // 104
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostSubEncStop},  // 105
    {HostCmdFlags(kChanInput), HostCmdSizes(5, 0), HostViNop106},  // 106
    {HostCmdFlags(kChanInput), HostCmdSizes(44, 0), HostNop},  // 107
    {HostCmdFlags(kChanInput), HostCmdSizes(36, 0), HostSetEncDspDisp},  // 108
    {HostCmdFlags(kChanDisplay), HostCmdSizes(1584, 432), HostAllocDispRegion},  // 109
    {HostCmdFlags(kChanDisplay), HostCmdSizes(0, 0), HostDispNop110},  // 110
    {HostCmdFlags(kChanDisplay), HostCmdSizes(0, 0), HostDispNop111},  // 111
    {HostCmdFlags(kChanDisplay), HostCmdSizes(0, 0), HostDispNop112},  // 112
    {HostCmdFlags(kChanDisplay), HostCmdSizes(0, 0), HostDispNop113},  // 113
    {HostCmdFlags(kChanDisplay), HostCmdSizes(80, 0), HostSetMenuParam},  // 114
    {HostCmdFlags(kChanDisplay), HostCmdSizes(20, 0), HostRefreshMenuDisp},  // 115
    {HostCmdFlags(kChanDisplay), HostCmdSizes(0, 0), HostSetVoStandard},  // 116
    {HostCmdFlags(kChanNone, true), HostCmdSizes(0, 0), HostNop},  // 117
    {HostCmdFlags(kChanInput), HostCmdSizes(8, 0), HostSetAudioPreview},  // 118
    {HostCmdFlags(kChanDecoder), HostCmdSizes(8, 0), HostSetDecodeAudio},  // 119
    {HostCmdFlags(kChanNone), HostCmdSizes(8, 0), HostSetTalkBack},  // 120
    {HostCmdFlags(kChanInput), HostCmdSizes(36, 0), HostSetChanLogo},  // 121
    {HostCmdFlags(kChanInput), HostCmdSizes(36, 0), HostOsdNop122},  // 122
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostStartChanLogo},  // 123
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostStopChanLogo},  // 124
    {HostCmdFlags(kChanInput), HostCmdSizes(5904, 0), HostInitEncOsd},  // 125
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostResetEncOsd},  // 126
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostStartEncOsd},  // 127
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostClearPrevOsdRect},  // 128
    {HostCmdFlags(kChanInput), HostCmdSizes(72, 0), HostSetMask},  // 129
    {HostCmdFlags(kChanInput), HostCmdSizes(96, 0), HostSetMd},  // 130
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostStartVDA},  // 131
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostStopVDA},  // 132
    {HostCmdFlags(kChanInput), HostCmdSizes(72, 72), HostEncSetParam},  // 133
    {HostCmdFlags(kChanInput), HostCmdSizes(72, 72), HostSubEncSetParam},  // 134
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostEncRequestIdr},  // 135
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostSubEncRequestIdr},  // 136
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 16), HostNop},  // 137
    {HostCmdFlags(kChanInput, true), HostCmdSizes(4, 0), HostGetJpegImg},  // 138
    {HostCmdFlags(kChanInput, true), HostCmdSizes(0, 0), HostNop},  // 139
    {HostCmdFlags(kChanInput), HostCmdSizes(16, 0), HostNop},  // 140
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostNop},  // 141
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostNop},  // 142
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostNop},  // 143
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostNop},  // 144
    {HostCmdFlags(kChanInput), HostCmdSizes(28, 0), HostSetCd},  // 145
    {HostCmdFlags(kChanInput), HostCmdSizes(72, 0), HostNop},  // 146
    {HostCmdFlags(kChanDecoder), HostCmdSizes(180, 0), HostDecStart},  // 147
    {HostCmdFlags(kChanDecoder), HostCmdSizes(0, 0), HostDecStop},  // 148
    {HostCmdFlags(kChanDecoder), HostCmdSizes(44, 0), HostDecNop149},  // 149
    {HostCmdFlags(kChanDecoder), HostCmdSizes(36, 0), HostDecSetDspDisp},  // 150
    {HostCmdFlags(kChanDecoder, true), HostCmdSizes(4, 0), HostDecGetImg},  // 151
    {HostCmdFlags(kChanDecoder), HostCmdSizes(0, 0), HostDecNop152},  // 152
    {HostCmdFlags(kChanDecoder), HostCmdSizes(12, 0), HostDecReset},  // 153
    {HostCmdFlags(kChanDecoder), HostCmdSizes(0, 0), HostDecSetDelay},  // 154
    {HostCmdFlags(kChanDecoder), HostCmdSizes(0, 0), HostDecSetSpeed},  // 155
    {HostCmdFlags(kChanDecoder), HostCmdSizes(0, 0), HostDecNextFrm},  // 156
    {HostCmdFlags(kChanDecoder), HostCmdSizes(16, 0), HostDecSetSync},  // 157
    {HostCmdFlags(kChanDisplay), HostCmdSizes(0, 0), HostSetVoBrightness},  // 158
    {HostCmdFlags(kChanDisplay), HostCmdSizes(0, 0), HostSetVgaMode},  // 159
    {HostCmdFlags(kChanNone), HostCmdSizes(0, 0), HostUpdateFontLib},  // 160
    {HostCmdFlags(kChanDisplay), HostCmdSizes(0, 0), HostNop},  // 161
    {HostCmdFlags(kChanDisplay), HostCmdSizes(0, 0), HostSetMouseCursor},  // 162
    {HostCmdFlags(kChanDecoder), HostCmdSizes(4, 0), HostDecSetNosignal},  // 163
    {HostCmdFlags(kChanDecoder), HostCmdSizes(52, 0), HostDecZoom},  // 164
    {HostCmdFlags(kChanNone), HostCmdSizes(0, 0), HostNop},  // 165
    {HostCmdFlags(kChanNone), HostCmdSizes(0, 0), HostNop},  // 166
    {HostCmdFlags(kChanNone), HostCmdSizes(0, 0), HostNop},  // 167
    {HostCmdFlags(kChanDisplay), HostCmdSizes(16, 0), HostNop},  // 168
    {HostCmdFlags(kChanDecoder), HostCmdSizes(0, 0), HostNop},  // 169
    {HostCmdFlags(kChanDecoder), HostCmdSizes(0, 0), HostNop},  // 170
    {HostCmdFlags(kChanInput), HostCmdSizes(4, 0), HostNop},  // 171
    {HostCmdFlags(kChanInput, true), HostCmdSizes(0, 0), HostNop},  // 172
    {HostCmdFlags(kChanNone), HostCmdSizes(0, 0), HostNop},  // 173
    {HostCmdFlags(kChanNone), HostCmdSizes(36, 0), HostNop},  // 174
    {HostCmdFlags(kChanNone), HostCmdSizes(0, 0), HostNop},  // 175
    {HostCmdFlags(kChanDisplay), HostCmdSizes(0, 0), HostDispNop176},  // 176
    {HostCmdFlags(kChanInput), HostCmdSizes(8, 0), HostSetViPicParam},  // 177
    {HostCmdFlags(kChanInput), HostCmdSizes(256, 0), HostSetWaterMark},  // 178
    {HostCmdFlags(kChanInput), HostCmdSizes(256, 0), HostSetSubWaterMark},  // 179
    {HostCmdFlags(kChanInput), HostCmdSizes(52, 0), HostPreviewZoom},  // 180
    {HostCmdFlags(kChanDecoder), HostCmdSizes(5904, 0), HostOsdNop181},  // 181
    {HostCmdFlags(kChanDecoder), HostCmdSizes(0, 0), HostOsdNop182},  // 182
    {HostCmdFlags(kChanDecoder), HostCmdSizes(0, 0), HostOsdNop183},  // 183
    {HostCmdFlags(kChanDecoder), HostCmdSizes(0, 0), HostOsdNop184},  // 184
    {HostCmdFlags(kChanDisplay), HostCmdSizes(5904, 0), HostInitDispOsd},  // 185
    {HostCmdFlags(kChanDisplay), HostCmdSizes(0, 0), HostOsdNop186},  // 186
    {HostCmdFlags(kChanDisplay), HostCmdSizes(0, 0), HostStartDispOsd},  // 187
    {HostCmdFlags(kChanDisplay), HostCmdSizes(0, 0), HostStopDispOsd},  // 188
    {HostCmdFlags(kChanDisplay), HostCmdSizes(0, 0), HostNop},  // 189
    {HostCmdFlags(kChanDecoder), HostCmdSizes(36, 0), HostSetDecPic},  // 190
    {HostCmdFlags(kChanDecoder), HostCmdSizes(36, 0), HostOsdNop191},  // 191
    {HostCmdFlags(kChanDecoder), HostCmdSizes(0, 0), HostStartDecPic},  // 192
    {HostCmdFlags(kChanDecoder), HostCmdSizes(0, 0), HostStopDecPic},  // 193
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostNop},  // 194
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostDisableStreamPool},  // 195
    {HostCmdFlags(kChanDisplay), HostCmdSizes(36, 0), HostSetDispLogo},  // 196
    {HostCmdFlags(kChanDisplay), HostCmdSizes(36, 0), HostSetDispArea},  // 197
    {HostCmdFlags(kChanDisplay), HostCmdSizes(0, 0), HostStartDispArea},  // 198
    {HostCmdFlags(kChanDisplay), HostCmdSizes(0, 0), HostStopDispArea},  // 199
    {HostCmdFlags(kChanInput), HostCmdSizes(48, 0), HostSetWaterMarkInfo},  // 200
    {HostCmdFlags(kChanInput), HostCmdSizes(48, 0), HostSetSubWaterMarkInfo},  // 201
    {HostCmdFlags(kChanDisplay), HostCmdSizes(0, 0), HostSetVoPictureMode},  // 202
    {HostCmdFlags(kChanDisplay), HostCmdSizes(0, 0), HostDispNop203},  // 203
    {HostCmdFlags(kChanNone), HostCmdSizes(0, 0), HostZeroEncStart},  // 204
    {HostCmdFlags(kChanNone), HostCmdSizes(0, 0), HostZeroEncStop},  // 205
    {HostCmdFlags(kChanNone), HostCmdSizes(0, 0), HostSubZeroEncStart},  // 206
    {HostCmdFlags(kChanNone), HostCmdSizes(0, 0), HostSubZeroEncStop},  // 207
    {HostCmdFlags(kChanNone), HostCmdSizes(0, 0), HostZeroEncRequestIdr},  // 208
    {HostCmdFlags(kChanNone), HostCmdSizes(0, 0), HostSubZeroEncRequestIdr},  // 209
    {HostCmdFlags(kChanNone), HostCmdSizes(72, 72), HostZeroEncSetParam},  // 210
    {HostCmdFlags(kChanNone), HostCmdSizes(72, 72), HostSubZeroEncSetParam},  // 211
    {HostCmdFlags(kChanNone), HostCmdSizes(5904, 0), HostInitZeroOsd},  // 212
    {HostCmdFlags(kChanNone), HostCmdSizes(0, 0), HostStartZeroOsd},  // 213
    {HostCmdFlags(kChanNone), HostCmdSizes(0, 0), HostStopZeroOsd},  // 214
    {HostCmdFlags(kChanNone), HostCmdSizes(0, 0), HostSetNosignalImg},  // 215
    {HostCmdFlags(kChanInput), HostCmdSizes(24584, 0), HostUpdateEncFontLib},  // 216
    {HostCmdFlags(kChanDecoder), HostCmdSizes(24584, 0), HostUpdateDecFontLib},  // 217
    {HostCmdFlags(kChanDisplay), HostCmdSizes(24584, 0), HostUpdateDispFontLib},  // 218
    {HostCmdFlags(kChanNone), HostCmdSizes(24584, 0), HostUpdateZeroFontLib},  // 219
    {HostCmdFlags(kChanDisplay), HostCmdSizes(16, 0), HostSetMenuAreaFlags},  // 220
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostStartJpgTiming},  // 221
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostStopJpgTiming},  // 222
    {HostCmdFlags(kChanInput), HostCmdSizes(16, 0), HostSetJpegSnapParam},  // 223
    {HostCmdFlags(kChanInput), HostCmdSizes(4, 0), HostSetAudioAlarmLevel},  // 224
    {HostCmdFlags(kChanDecoder), HostCmdSizes(48, 0), HostSetIpcAesEncrypt},  // 225
    {HostCmdFlags(kChanDecoder), HostCmdSizes(0, 0), HostIPCDecStart},  // 226
    {HostCmdFlags(kChanDecoder), HostCmdSizes(0, 0), HostIpcChanStop},  // 227
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostSetViChanMode},  // 228
    {HostCmdFlags(kChanInput), HostCmdSizes(1584, 0), HostSetAllEncDspDisp},  // 229
    {HostCmdFlags(kChanNone), HostCmdSizes(20, 0), HostInitVQD},  // 230
    {HostCmdFlags(kChanInput), HostCmdSizes(124, 0), HostSetPollingVQD},  // 231
    {HostCmdFlags(kChanNone), HostCmdSizes(4, 0), HostStartPollingVQD},  // 232
    {HostCmdFlags(kChanNone), HostCmdSizes(0, 0), HostStopPollingVQD},  // 233
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostStartMdPack},  // 234
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostStopMdPack},  // 235
    {HostCmdFlags(kChanInput), HostCmdSizes(20, 0), HostSetPtzByCoax},  // 236
    {HostCmdFlags(kChanNone), HostCmdSizes(0, 0), HostSMDInit},  // 237
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostSMDStart},  // 238
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostSMDStop},  // 239
    {HostCmdFlags(kChanInput), HostCmdSizes(48, 0), HostSMDConfig},  // 240
    {HostCmdFlags(kChanInput), HostCmdSizes(2948, 0), HostSMDProcessRule},  // 241
    {HostCmdFlags(kChanInput), HostCmdSizes(356, 356), HostSMDProcessShieldRegion},  // 242
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 4), HostSMDGetLibVersion},  // 243
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostSetRtpStremPackMode},  // 244
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostSetSubRtpStremPackMode},  // 245
    {HostCmdFlags(kChanNone), HostCmdSizes(0, 0), HostDecSetAbility},  // 246
    {HostCmdFlags(kChanInput), HostCmdSizes(4, 0), HostSetCameraBuild},  // 247
    {HostCmdFlags(kChanDecoder), HostCmdSizes(4176, 0), HostSetIpcThirdInfo},  // 248
    {HostCmdFlags(kChanInput), HostCmdSizes(64, 0), HostStartFd},  // 249
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostStopFd},  // 250
    {HostCmdFlags(kChanInput), HostCmdSizes(1476, 1476), HostProcessFdRule},  // 251
    {HostCmdFlags(kChanInput), HostCmdSizes(356, 356), HostProcessFdShieldRegion},  // 252
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 4), HostGetFDLibVersion},  // 253
    {HostCmdFlags(kChanInput), HostCmdSizes(0, 0), HostRestartFDLib},  // 254
    {HostCmdFlags(kChanInput), HostCmdSizes(8, 8), HostProcessFDlibInsideParam},  // 255
    {HostCmdFlags(kChanDecoder, true), HostCmdSizes(1604, 1604), HostFdProcessParamList},  // 256
    {HostCmdFlags(kChanDecoder), HostCmdSizes(0, 0), HostRecodeStart},  // 257
    {HostCmdFlags(kChanDecoder), HostCmdSizes(0, 0), HostRecodeStop},  // 258
    {HostCmdFlags(kChanDecoder), HostCmdSizes(72, 72), HostRecodeSet},  // 259
    {HostCmdFlags(kChanDisplay), HostCmdSizes(4, 0), HostSetAudioVolume},  // 260
};
