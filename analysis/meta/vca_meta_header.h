// The 12-byte header in front of every analysis-metadata record in a stream, in its
// RTP and PS variants, and the packet-prefix rewrite of the metadata RTP packets.
// Written once here for every analysis service that puts records into streams.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kVcaMetaHeaderSize = 12;

enum class VcaMetaVariant : uint8_t { kRtp, kPs };

enum VcaMetaKind : uint8_t {
  kVcaMetaTargets = 1,
  kVcaMetaAlert = 2,
  kVcaMetaRules = 3,
  kVcaMetaAlertList = 5,
};

// Writes the header of a record of record_len bytes (a multiple of 4) into out[0..11].
// Bytes 2-3 carry record_len / 4 + 2; bytes 7, 8, 10, 11 the stream word in both
// variants; the PS variant has 0x11 in bytes 6 and 9 where the RTP one has 0 and 0xFF.
void WriteVcaMetaHeader(uint8_t* out, VcaMetaVariant variant, uint8_t kind,
                        uint32_t record_len, uint32_t stream_word);

// The RTP packer leaves each packet behind a 4-byte big-endian length L; the stream
// wants 03 00 and L + 4 as 16-bit little-endian in its place. Rewrites `packets`
// packets in buf[0..len) and returns the bytes they take, or -1 when a prefix runs
// past len or L + 4 does not fit 16 bits (nothing after that packet is touched).
int32_t RewriteMetaRtpPrefixes(uint8_t* buf, size_t len, uint32_t packets);
