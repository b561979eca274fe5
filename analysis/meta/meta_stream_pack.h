// The smart-motion metadata of one packed frame: the channel's target, rule and alert
// records, each behind its 12-byte header, through the channel's own private-data RTP
// packer or PS muxer. Bytes in, bytes out; the caller holds the channel's lock and
// delivers what comes out.
#pragma once

#include <cstdint>
#include <memory>

#include "analysis/meta/vca_meta_header.h"
#include "venc/pack/priv_descriptor.h"
#include "venc/pack/ps_mux.h"
#include "venc/pack/rtp_pack.h"

inline constexpr uint32_t kSmdMetaWidth = 352;  // coordinate space of the target records
inline constexpr uint32_t kSmdMetaHeight = 288;
inline constexpr uint32_t kSmdMetaCapacity = 3952;
inline constexpr uint32_t kSmdMetaPsRoom = 65496;
inline constexpr uint32_t kSmdMetaRtpMaxPacket = 7988;
inline constexpr uint32_t kSmdMetaSsrc = 0x55667788;
inline constexpr uint32_t kSmdMetaMaxRules = 8;

// Where creating the packers stopped.
enum MetaPackCreateStep : int32_t {
  kMetaCreateOk = 0,
  kMetaCreatePsMemSize,
  kMetaCreatePsAlloc,
  kMetaCreatePsCreate,
  kMetaCreateRtpMemSize,
  kMetaCreateRtpAlloc,
  kMetaCreateRtpCreate,
};

struct MetaStreamPack {
  std::unique_ptr<uint8_t[]> psMem;
  uint32_t psMemSize = 0;
  PsMuxHandle* ps = nullptr;
  std::unique_ptr<uint8_t[]> rtpMem;
  uint32_t rtpMemSize = 0;
  RtpPackHandle* rtp = nullptr;
  uint8_t input[kVcaMetaHeaderSize + kSmdMetaCapacity];  // header, then the record
};

// The channel's current results (the analysis libraries' layouts, see meta_records.h).
struct MetaStreamRecords {
  const void* targets;  // target list
  const void* rules;    // rule list
  const void* alert;    // the alert at the head of the result
};

// The frame the records go with.
struct MetaStreamFrame {
  uint32_t timestamp;   // RTP: 90 kHz; PS: the muxer's time
  uint32_t streamWord;  // the encode record's stream word
  PrivDateTime dateTime;
};

// Which record failed, and whether its encoder (else the packer) refused it.
struct MetaPackFailure {
  uint8_t kind = 0;  // VcaMetaKind, 0 when nothing failed
  bool encoder = false;
};

int32_t MetaStreamPackCreate(MetaStreamPack* p);
void MetaStreamPackRelease(MetaStreamPack* p);

// Packs the frame's records into out[0..room); *len: the bytes written, rounded up to a
// multiple of 4 on the RTP path (0 when no record was due). Returns 0 or the failing
// encoder's or packer's code (then *fail names it and *len is 0).
int32_t MetaStreamPackRtp(MetaStreamPack* p, const MetaStreamRecords& in, const MetaStreamFrame& f,
                          uint8_t* out, uint32_t room, uint32_t* len, MetaPackFailure* fail);
int32_t MetaStreamPackPs(MetaStreamPack* p, const MetaStreamRecords& in, const MetaStreamFrame& f,
                         uint8_t* out, uint32_t room, uint32_t* len, MetaPackFailure* fail);
