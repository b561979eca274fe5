// The host chip's side of the message ports: connecting to a chip and requests that
// wait for the chip's acknowledgement.
#pragma once

#include <cstdint>
#include <functional>

#include "core/wire/pciv_msg_head.h"

// Connects the host's ports to chip `chip`: 100, 101, 102 and the eight transfer
// ports. 0, or -1 when any of them failed.
int32_t ConnectChipPorts(uint32_t chip);

enum AckResult : int32_t {
  kAckOk = 0,
  kAckTimeout = -1,   // nothing came back in time
  kAckWrongType = -2, // something other than an acknowledgement came back
  kAckBadRequest = -3,
  kAckAborted = -4,   // `giveUp` said to stop waiting (the chip has ended)
};

// Sends a request of `type` with `len` body bytes to chip `chip` on port 100, asks
// for an acknowledgement and waits up to timeoutMs for it, reading port 100 every
// millisecond. `giveUp`, when given, is asked every 50 ms whether waiting still makes
// sense. `reply` (optional) gets the header of what came back.
AckResult SendAwaitAck(uint32_t chip, uint32_t type, const uint8_t* body, uint32_t len, int32_t timeoutMs,
                       PcivMsgHead* reply = nullptr, const std::function<bool()>& giveUp = {});
