// The host command table: one entry per code 100 to 260, indexed by code - 100.
#pragma once

#include <cstdint>

#include "core/host_cmd.h"

enum HostChanType : uint32_t {
  kChanNone = 0,     // the handler always receives channel 0
  kChanInput = 1,    // a local input channel (or the zero channel 64)
  kChanDecoder = 2,  // a decoder or network-camera channel
  kChanDisplay = 3,  // a display channel
};

struct HostCmdEntry {
  uint32_t flags;           // bits 16-17 channel type, bit 19 reply expected
  uint32_t sizes;           // low 16 bits request size, high 16 bits reply size
  HostCmdHandler handler;
};

constexpr uint32_t HostCmdFlags(HostChanType type, bool reply = false) {
  return (static_cast<uint32_t>(type) << 16) | (reply ? (1u << 19) : 0u);
}
constexpr uint32_t HostCmdSizes(uint32_t request, uint32_t reply) { return (reply << 16) | request; }

constexpr HostChanType HostCmdChanType(const HostCmdEntry& e) { return static_cast<HostChanType>((e.flags >> 16) & 3); }
constexpr bool HostCmdWantsReply(const HostCmdEntry& e) { return (e.flags >> 19) & 1; }
constexpr uint32_t HostCmdReqSize(const HostCmdEntry& e) { return e.sizes & 0xFFFF; }
constexpr uint32_t HostCmdRepSize(const HostCmdEntry& e) { return e.sizes >> 16; }

extern const HostCmdEntry HostCmdTable[kHostCmdCount];

// The entry of `code`, or null outside 100 to 260.
inline const HostCmdEntry* HostCmdLookup(uint32_t code) {
  return code - kHostCmdFirst < kHostCmdCount ? &HostCmdTable[code - kHostCmdFirst] : nullptr;
}
