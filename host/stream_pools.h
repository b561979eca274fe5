// The first chip's stream pools as the host sees them. Before the start the host
// gives every local channel's record pool and main and sub net pools a ring in the
// shared memory and writes base, size and the enabled word into the descriptors in
// the chip's DspInitPara. After the run it reads each pool back the way the reader
// of the recorded and network streams does and writes what it holds to
// OUT/chip<N>/pools/:
//   chan<C>_rec.ps     the record pool, from its read position to its write position
//   chan<C>_rec.keys   its key-frame index, oldest first: "<file offset> <length> <pts45k>"
//   chan<C>_net.ps     the main net pool (the oldest bytes first when it was lapped)
//   chan<C>_subnet.<f> the sub net pool (f: ps, ts or rtp by the sub stream's format)
//   zero_main_net.<f>, zero_sub_net.<f>  the zero channel's net pools (records 64
//                      and 68; f by the main stream's format)
// Every position, size and index entry read from a descriptor is checked against
// the ring before use; a bad one is logged and that pool (or entry) is skipped.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/wire/dsp_init_para.h"
#include "host/host_ctx.h"
#include "host/profile.h"
#include "host/stream_files.h"

inline constexpr uint32_t kRecPoolRingSize = 4u << 20;
inline constexpr uint32_t kNetPoolRingSize = 4u << 20;
inline constexpr uint32_t kSubNetPoolRingSize = 1u << 20;

// On a chip whose profile has dspIdx 0: takes the rings and fills the descriptors of
// the profile's encChanCnt local channels and of the zero channel. 0, or -1 with `err`.
int32_t AllocStreamPools(uint32_t chipId, const ChipProfile& chip, DspInitPara* dip, std::string* err);

// After the chip has stopped: reads the pools of chip `chipId` (when its DspInitPara
// says dspIdx 0) into files and returns their entries for the summary.
std::vector<StreamFileEntry> ReadStreamPools(const HostCtx& ctx, uint32_t chipId);

// While the chip runs: the video frames each local channel's record pool has taken
// so far (channels with none left out); empty unless the chip has dspIdx 0.
std::map<uint32_t, uint64_t> PoolFramesSoFar(uint32_t chipId);

// The bytes of a ring from `from` to `to` (wrapping at `size`); both below size.
std::vector<uint8_t> RingSpan(const uint8_t* ring, uint32_t size, uint32_t from, uint32_t to);
