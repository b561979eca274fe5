// Unpacking of the wire form SlaveInitPara into DspInitPara, and packing it again
// for the further chips of a cascade.
#pragma once

#include <cstdint>

#include "core/wire/dsp_init_para.h"

// Fills `dip` from the complete 314,252-byte block `wire`. Fields that the wire does
// not carry keep what they held, except bSupportZeroEncode, the ready flag and
// word 4, which are cleared.
void UnpackInitPara(const uint8_t* wire, DspInitPara* dip);
// Fills the 314,252-byte `wire` from `dip`: the parts the unpacking reads, the two
// sender words set to 111, everything else 0.
void PackInitPara(const DspInitPara* dip, uint8_t* wire);
