// The input ring of a decoder channel as the demultiplexers see it.
//
// The host writes stream bytes at ringWrite and this chip takes them from ringRead;
// both offsets wrap at ringSize and the ring is empty when they are equal. Behind the
// ring's end lie ringSpare bytes of room, into which a demultiplexer copies the wrapped
// part of a unit so that the unit reads in one piece. The decoder service embeds this
// record in its per-channel input state and fills ringWrite from the host's descriptor
// before each run.
#pragma once

#include <cstdint>

struct DemuxInput {
  uint32_t chan;
  uint8_t* ringBuf;     // ringSize bytes, then ringSpare bytes of room
  uint32_t ringSize;
  uint32_t ringSpare;
  uint32_t ringAvail;   // bytes waiting at the last look
  uint32_t ringRead;    // this chip's read offset
  uint32_t ringWrite;   // the host's write offset as last read
  uint32_t bRestDec;           // set while the channel is reset: stop at once
  uint32_t bDecodeIFrameOnly;  // the load control lets only key frames through
  uint32_t bNeedStreamHeader;  // resynchronise on the next stream header / key unit
};

// Rings larger than this are refused, so that offset sums never overflow.
inline constexpr uint32_t kDemuxRingMaxSize = 1u << 30;

// Two pieces of ring bytes (the second is empty unless the bytes wrap the end).
struct DemuxSpan {
  const uint8_t* data[2];
  uint32_t len[2];
};

// The ring is usable: memory, a size up to kDemuxRingMaxSize, both offsets inside.
// Every demultiplexer entry checks this first: the write offset comes from the host.
bool DemuxRingValid(const DemuxInput* in);

// ringAvail from the two offsets; returns it.
uint32_t DemuxRingUpdateAvail(DemuxInput* in);

// Ring offset of the byte `off` bytes behind the read offset.
inline uint32_t DemuxRingPos(const DemuxInput* in, uint32_t off) {
  uint32_t p = in->ringRead + off;
  return p >= in->ringSize ? p - in->ringSize : p;
}

// Byte `off` behind the read offset (off < ringAvail).
inline uint8_t DemuxRingAt(const DemuxInput* in, uint32_t off) {
  return in->ringBuf[DemuxRingPos(in, off)];
}

// Copies n bytes from `off` behind the read offset to dst; false (nothing copied) when
// they are not all waiting.
bool DemuxRingCopy(const DemuxInput* in, uint32_t off, uint32_t n, uint8_t* dst);

// n waiting bytes from `off` behind the read offset as one piece: in place, or with
// their wrapped part copied behind the ring's end. Null when they are not all waiting
// or the wrapped part does not fit the spare room.
const uint8_t* DemuxRingContig(DemuxInput* in, uint32_t off, uint32_t n);

// The n waiting bytes from `off` as up to two pieces, without copying; false when
// they are not all waiting.
bool DemuxRingSpans(const DemuxInput* in, uint32_t off, uint32_t n, DemuxSpan* out);

// Moves the read offset n bytes on (n <= ringAvail; larger values are clamped).
void DemuxRingSkip(DemuxInput* in, uint32_t n);
