// Encoder set-up of one encode record: channel attributes from `EncParam` and the
// input, creation, start and stop of the platform encoder, and parameter changes.
// All return 0 on success or the platform's code unless said otherwise.
#pragma once

#include <cstdint>

#include "platform/mpi_venc.h"
#include "venc/enc_param.h"

// Stores the input description into main record `chan` and its sub record, under
// the main then the sub record's encLock.
void SetEncViSrcParam(uint32_t chan, uint32_t vs, uint32_t cls, uint32_t fps, uint32_t width, uint32_t height);
// The same for a caller that already holds both records' encLock.
void SetEncViSrcParamHeld(uint32_t chan, uint32_t vs, uint32_t cls, uint32_t fps, uint32_t width, uint32_t height);
// 0, or -1 for a code outside the table.
int32_t get_enc_size(uint32_t rec, uint32_t resolution, uint32_t* pWidth, uint32_t* pHeight);
int32_t GetH264eCfg(uint32_t rec, VENC_CHN_ATTR_S* pAttr);
int32_t SetVui(uint32_t rec);
int32_t SetRcSuperFrameThr(uint32_t rec);
int32_t set_grp_framerate(uint32_t rec, uint32_t fps);
int32_t start_venc_chn(uint32_t rec);
void stop_venc_chn(uint32_t rec);
int32_t start_venc_grp(uint32_t rec);
void stop_venc_grp(uint32_t rec);
int32_t restart_venc_chn(uint32_t rec);
int32_t StartEncRecv(uint32_t rec);
int32_t StopEncRecv(uint32_t rec);
// Validates, stores and applies a block; p is adjusted in place. 0, 0x200D, or the
// platform code of the attribute change.
int32_t SetEncoderParam(uint32_t rec, EncParam* p, int32_t force);
// Lowers p->bitRate to the cap of its frame rate; always 0.
int32_t CapEncBitRate(uint32_t rec, EncParam* p);
