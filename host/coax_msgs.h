// The coax PTZ reports a chip sends up on port 101: message 24 (a camera's reply:
// u8 channel, then reply bytes 5-12: the camera's seven bytes and their sum),
// message 27 (u32 AD build code) and message 28 (u8 channel, u8 capable).
#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr uint32_t kCoaxReplyLen = 9;
inline constexpr uint32_t kAdBuildLen = 4;
inline constexpr uint32_t kCoaxAbilityLen = 2;
inline constexpr uint32_t kCoaxMaxChan = 63;

struct CoaxReplyMsg {
  uint32_t chan = 0;
  std::array<uint8_t, 8> bytes{};
  bool sumOk = false;  // byte 7 is the 8-bit sum of bytes 0-6
};

struct CoaxAbilityMsg {
  uint32_t chan = 0;
  uint32_t capable = 0;
};

// 0, or -1 with `err` for a body of the wrong size or a channel outside 0 to 63.
int32_t DecodeCoaxReply(const uint8_t* body, uint32_t len, CoaxReplyMsg* out, std::string* err);
int32_t DecodeAdBuild(const uint8_t* body, uint32_t len, uint32_t* out, std::string* err);
int32_t DecodeCoaxAbility(const uint8_t* body, uint32_t len, CoaxAbilityMsg* out, std::string* err);
// "chan 1: b5 00 ... 3e" with " (bad sum)" appended when the sum does not match.
std::string DescribeCoaxReply(const CoaxReplyMsg& m);
