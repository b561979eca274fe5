// Fetch-ahead for the camera packet loop: the ring bytes a little behind the packet
// being unpacked are asked into the cache, so that the copy of each payload out of the
// ring finds them there. Without it every short packet waits for memory in its copy and
// the loop unpacks at a fraction of the speed of a memcpy of the same bytes.
#pragma once

#include <cstdint>

#include "vdec/demux/demux_ring.h"

// How far behind the read offset the bytes are asked for. Measured on x86 only, with
// 988-byte and 7,988-byte packets: 4 to 8 KiB do about alike, 2 KiB and 16 KiB less
// well (too late for short packets; bytes that leave the cache before their turn).
inline constexpr uint32_t kRtpFetchAhead = 4096;

// Called once per packet, with the packet of len bytes at the read offset: asks for the
// waiting bytes from kRtpFetchAhead on, as many as the packet and the next camera
// prefix take, so that the bytes are asked for at the pace the loop takes them. Reads
// and writes nothing; bytes that are not waiting yet are left alone.
void RtpFetchAhead(const DemuxInput* in, uint32_t len);
