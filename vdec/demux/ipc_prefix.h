// Camera packet framing in a camera input ring of mux type 16: every RTP packet stands
// behind a prefix with its big-endian length, short (03 00 LL LL) or long
// (88 77 66 55 03 00 LL LL); a zero byte at a ring offset that is not a multiple of 4
// may pad a packet.
#pragma once

#include <cstdint>

#include "vdec/demux/demux_log.h"
#include "vdec/demux/demux_ring.h"

inline constexpr uint32_t kIpcPrefixMaxLen = 10240;
inline constexpr uint32_t kIpcSearchMin = 256;

// The next RTP packet: its length with the read offset on its first byte, or -1 (the
// read offset placed behind the bytes passed over). Fewer than searchMin bytes waiting
// are left for later. The caller still checks that the whole packet has arrived.
int32_t RTPUnPack_search_StartCode(DemuxInput* in, uint32_t searchMin = kIpcSearchMin,
                                   const DemuxLogSink& log = {});
