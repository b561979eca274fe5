// Result codes of the demultiplexer and unpacker libraries.
//
// They answer 1 for success and 0x80000000 plus a small number otherwise; -1 means
// "wait for more data". Each library documents which of the codes it gives.
#pragma once

#include <cstdint>

inline constexpr int32_t kDemuxOk = 1;
inline constexpr int32_t kDemuxWait = -1;
inline constexpr int32_t kDemuxErrNull = static_cast<int32_t>(0x80000000u);   // null argument
inline constexpr int32_t kDemuxErrSync = static_cast<int32_t>(0x80000001u);   // lost sync
inline constexpr int32_t kDemuxErrMem = static_cast<int32_t>(0x80000002u);    // memory or output too small
inline constexpr int32_t kDemuxErrData = static_cast<int32_t>(0x80000003u);   // bad data or parameters
inline constexpr int32_t kDemuxErrGap = static_cast<int32_t>(0x80000004u);    // RTP sequence gap
