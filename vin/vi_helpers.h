// Small operations of the video input that many paths share.
#pragma once

#include <cstdint>

#include "vin/vi_param.h"

// 1 when this chip captures any local input (its channel range has a count).
int32_t HasLocalViChan();
// Keeps the last 15 equaliser readings of `chan`; 1 with the smallest in *pResult
// when they lie within 1 of each other, else 0 (result unchanged).
int32_t FilterEqValue(uint32_t chan, uint32_t value, uint32_t* pResult);
// Zeroes the first `n` (at most 15) readings of the equaliser window of `chan`.
void ClearEqWindow(uint32_t chan, uint32_t n);
// The decoder-chip output style of VI device `viDev` in `muxMode`; 255 for none.
uint32_t GetViMuxStyle(uint32_t muxMode, uint32_t viDev);
// The standard of a TP28xx format code; 0, or 0x200E with *pVs 0 for an unknown family.
int32_t TpFormatToVs(uint32_t fmt, uint32_t* pVs);
// The main and minor attributes of an HD-mode channel (or of the cascade input).
void GetDefaultViChnAttr(uint32_t chan, ViChnAttr* pMain, ViChnAttr* pMinor, uint32_t bCascade);
// Fills the standard fields of `chan` from VideoStdTable; a `vs` outside it is refused.
bool SetViParamStd(uint32_t chan, uint32_t vs);
