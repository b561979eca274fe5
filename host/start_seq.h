// The start sequence the host drives for each chip: the transfer-port table (type
// 2), the initialisation parameters in 78 pieces (type 3), one set-up per transfer
// channel (type 5), the start wait (type 4) and the PTS base (type 17), each request
// waiting for its acknowledgement.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/host_ctx.h"
#include "host/host_rings.h"

// The bodies of the requests, for the sequence and its tests.
std::vector<uint8_t> TransPortsBody();
std::vector<uint8_t> TransSetupBody(uint32_t sendType, const ChipRings& rings);
std::vector<uint8_t> PtsBaseBody(bool force, uint64_t masterPts, uint32_t seconds, uint32_t microseconds);

// Runs the sequence for chip `chip` with its parameter block (314,252 bytes).
// 0, or -1 when the chip did not acknowledge a request (logged and recorded).
// `giveUp` ends a wait early (the chip has ended).
int32_t RunStartSequence(const HostCtx& ctx, uint32_t chip, const std::vector<uint8_t>& initPara,
                         const ChipRings& rings, const std::function<bool()>& giveUp);
