// Result codes shared by the packers (the library convention: 1 is success).
#pragma once

#include <cstdint>

inline constexpr int32_t kPackOk = 1;
inline constexpr int32_t kPackErrNull = static_cast<int32_t>(0x80000000u);      // null argument
inline constexpr int32_t kPackErrOverflow = static_cast<int32_t>(0x80000001u);  // output full
inline constexpr int32_t kPackErrParam = static_cast<int32_t>(0x80000002u);     // bad length or value
inline constexpr int32_t kPackErrType = static_cast<int32_t>(0x80000003u);      // frame type refused
inline constexpr int32_t kPackErrEntry = static_cast<int32_t>(0x80000004u);     // entry not served
