// The raw-pack relay of cascaded chips: a further chip that captures a `bRelay`
// channel sends each piece of its encoded frames (and its raw audio) to the relaying
// chip (dspIdx 0), which gathers the pieces again and re-packs the frame.
//
// A relay record is a PcivStreamHead with the relay head in its producer words and
// the piece behind it. The record-type word (48) stays 0: the record is no packed
// stream.
//
// Lock order: the relay list lock, then the stream-pack lock.
#pragma once

#include <cstdint>

#include "core/wire/pciv_stream_head.h"
#include "platform/mpi_venc.h"
#include "venc/pack/priv_descriptor.h"

namespace relay_head {
inline constexpr uint32_t kVideo = 52;        // 1 video, 0 audio
inline constexpr uint32_t kPtsLow = 56;       // PTS in microseconds, low and high word
inline constexpr uint32_t kPtsHigh = 60;
inline constexpr uint32_t kRelayWord = 64;    // the record's bRelay
inline constexpr uint32_t kPackIndex = 68;    // 0-3
inline constexpr uint32_t kPieceIndex = 72;   // 0 or 1
inline constexpr uint32_t kPackCount = 76;    // packs of the frame
inline constexpr uint32_t kPieceLen = 80;     // bytes of the piece (the data is padded)
inline constexpr uint32_t kFrameEnd = 84;     // the pack's frame-end flag
inline constexpr uint32_t kRefSlice = 88;     // the frame's platform reference slice type
inline constexpr uint32_t kDateTime = 92;     // year, month, day, hour, minute, second, ms
inline constexpr uint32_t kComplete = 120;    // last piece of the frame's frame-end pack
static_assert(kComplete + 4 <= offsetof(PcivStreamHead, release));
}  // namespace relay_head

// Packs a relayed frame holds at most.
inline constexpr uint32_t kRelayPackMax = 4;
// The transfer length of a relayed piece: rounded down to a multiple of 4, plus 4.
inline uint32_t RelayTransferLen(uint32_t pieceLen) { return (pieceLen & ~3u) + 4; }

// Where a relay record goes; returns 0 when it was taken.
using RelayRecordSink = int32_t (*)(const PcivStreamHead* head, const uint8_t* data, void* user);

// Makes the relay records of a frame: every non-empty piece of every video pack, or
// one record of the audio in pack 0. Each piece is copied into `scratch` (at least
// the piece length + 4 bytes), zero-padded to its transfer length. Returns the records
// made; a piece that does not fit the scratch is dropped with a log line.
uint32_t MakeRelayRecords(int32_t record, const VENC_STREAM_S* frame, int32_t isVideo, const PrivDateTime& dateTime,
                          uint8_t* scratch, uint32_t scratchSize, RelayRecordSink sink, void* user);

// A further chip: the frame's pieces to the relaying chip on transfer channel 0.
// Always 0.
int32_t SendEncPacksToRelay(int32_t record, VENC_STREAM_S* frame, int32_t isVideo);

// The relaying chip: one relay record of encode record `record`; `head` is the
// record's head, `data` its head->dataLen bytes. Video pieces are gathered until the
// frame is complete and then packed; audio PCM becomes G.711 and is packed. Always 0.
int32_t StreamPackSlaveFrm(int32_t record, const PcivStreamHead* head, const uint8_t* data);

// The gather list of relayed frames (InitStreamPack makes it on the relaying chip of
// the variants that relay; tests make it themselves).
int32_t InitRelayPackList(uint32_t bufSize);
