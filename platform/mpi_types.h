// Basic types and result codes of the media platform stand-in.
#pragma once

#include <cstdint>

using HI_S32 = int32_t;
using HI_U32 = uint32_t;
using HI_U64 = uint64_t;
using HI_S64 = int64_t;
using HI_U8 = uint8_t;
using HI_U16 = uint16_t;
using HI_BOOL = int32_t;

inline constexpr HI_S32 HI_SUCCESS = 0;
inline constexpr HI_S32 HI_FAILURE = -1;
inline constexpr HI_BOOL HI_TRUE = 1;
inline constexpr HI_BOOL HI_FALSE = 0;
