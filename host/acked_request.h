// One request that the chip must acknowledge, with the outcome logged and recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/host_ctx.h"

// Sends it and waits for the acknowledgement: true and one ack of `type` recorded,
// or false with the failure (named by `what`) logged and recorded as an error.
bool AckedRequest(const HostCtx& ctx, uint32_t chip, uint32_t type, const std::vector<uint8_t>& body,
                  int32_t timeoutMs, const std::string& what, const std::function<bool()>& giveUp);
