// Creation, destruction and restart of the VDEC channel of a decoder record, and
// the decoder's pool of VPSS groups.
#pragma once

#include <cstdint>

#include "vdec/vdec_param.h"

// Sets max_decode_ability from the board words.
void InitDecodeAbility();
// 0 also when a channel exists or the size is not known yet; -2 for a stream that
// cannot be decoded; otherwise the failing platform code, with everything taken
// released.
int32_t CreateDecChn(vDecParam* p);
int32_t DestroyDecChn(vDecParam* p);
// `flag` 1: `idx` is a VDEC channel number, 0: a record index.
int32_t ResetDecoder(uint32_t idx, uint32_t flag);
int32_t ResetVdec(int32_t vdecChn);
int32_t GetVpssGrpForVdec();
int32_t ReleaseVpssGrpForVdec(uint32_t vpssGrp);
int32_t IsDispFreeOfIpc(uint32_t display);
