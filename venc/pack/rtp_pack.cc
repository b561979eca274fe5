#include "venc/pack/rtp_pack.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "venc/pack/byte_io.h"

namespace {

using pack::ByteWriter;

enum StreamIdx : uint32_t { kVideo = 0, kAudio = 1, kPriv = 2 };

constexpr uint32_t kPrivHeadSize = 12;
constexpr uint32_t kMinMaxPacket = 64;  // room for information packet 1
constexpr uint32_t kMaxMaxPacket = 8192;
constexpr uint8_t kFuA = 28;
constexpr uint8_t kHevcFu = 49;

// One RTP packet: fixed header, optional header extension, payload header, payload.
struct Packet {
  uint32_t stream;
  uint32_t pt;
  bool marker;
  bool extBit;
  const uint8_t* ext;
  uint32_t extLen;
  const uint8_t* pre;
  uint32_t preLen;
  const uint8_t* body;
  uint32_t bodyLen;
};

int32_t Emit(RtpPackHandle& h, ByteWriter& w, const Packet& p) {
  const uint32_t len = kRtpHeaderSize + p.extLen + p.preLen + p.bodyLen;
  const uint32_t padN = (h.padEnable && len % 4 != 0) ? 4 - len % 4 : 0;
  // One check for the whole packet, then the bytes in place.
  uint8_t* d = w.Take(4 + len + padN);
  if (d == nullptr) return kPackErrOverflow;
  const uint32_t total = len + padN;
  const uint16_t seq = h.seq[p.stream]++;
  const uint8_t fixed[4 + kRtpHeaderSize] = {
      static_cast<uint8_t>(total >> 24), static_cast<uint8_t>(total >> 16),
      static_cast<uint8_t>(total >> 8), static_cast<uint8_t>(total),
      static_cast<uint8_t>(0x80 | (padN ? 0x20 : 0) | (p.extBit ? 0x10 : 0)),
      static_cast<uint8_t>((p.marker ? 0x80 : 0) | (p.pt & 0x7F)),
      static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq),
      static_cast<uint8_t>(h.timestamp >> 24), static_cast<uint8_t>(h.timestamp >> 16),
      static_cast<uint8_t>(h.timestamp >> 8), static_cast<uint8_t>(h.timestamp),
      static_cast<uint8_t>(h.ssrc[p.stream] >> 24), static_cast<uint8_t>(h.ssrc[p.stream] >> 16),
      static_cast<uint8_t>(h.ssrc[p.stream] >> 8), static_cast<uint8_t>(h.ssrc[p.stream])};
  std::memcpy(d, fixed, sizeof fixed);
  d += sizeof fixed;
  if (p.extLen) std::memcpy(d, p.ext, p.extLen);
  d += p.extLen;
  if (p.preLen) std::memcpy(d, p.pre, p.preLen);
  d += p.preLen;
  if (p.bodyLen) std::memcpy(d, p.body, p.bodyLen);
  d += p.bodyLen;
  if (padN) {
    std::memset(d, 0, padN - 1);
    d[padN - 1] = static_cast<uint8_t>(padN);
  }
  ++h.packetCount;
  return kPackOk;
}

// Payload bytes into the cache ahead of their packets. Without it every packet of a unit
// that comes from memory waits for its payload, and small packets pack at a fraction of
// the speed of a copy. Called at each packet with its payload p, the bytes left from
// there and the payload per packet: the first asks for three packets' payload, every
// later one for the payload of the packet two ahead.
void PrefetchAhead(const uint8_t* p, uint32_t rem, uint32_t chunk, bool first) {
  const uint32_t from = first ? 0 : 2 * chunk;
  const uint32_t to = rem < 3 * chunk ? rem : 3 * chunk;
  for (uint32_t o = from; o < to; o += 64) __builtin_prefetch(p + o);
}

// The space rule before every packet of a piece.
bool Room(const RtpPackHandle& h, const ByteWriter& w) { return w.Left() >= h.maxPacket; }

bool ExtComplete(const RtpPackHandle& h) {
  return h.ext[0] && h.ext[1] && h.ext[2] && h.ext[3] && h.ext[4] == 1;
}

void BuildMediaExt(const RtpPackHandle& h, uint8_t out[kRtpExtSize]) {
  const uint8_t e1 = h.ext[0], e2 = h.ext[1], e3 = h.ext[2], e4 = h.ext[3], e5 = h.ext[4];
  const uint8_t b[kRtpExtSize] = {0x40, 0x00, 0x00, 0x02, 0x80, 0x06, 0x00, 0x01,
                                  static_cast<uint8_t>(e3 | e5 << 4),
                                  static_cast<uint8_t>(e4 | e1 << 4), e2, 0x01};
  std::memcpy(out, b, kRtpExtSize);
}

int32_t PutInfoPackets(RtpPackHandle& h, ByteWriter& w, const RtpPackFrame& f) {
  uint8_t ext[4 + kDescDateTimeSize + kDesc45Size + kDescCompanySize];
  uint32_t n = 4;
  n += WriteDescDateTime(ext + n, f.dateTime, f.ext2, static_cast<uint16_t>(f.companyMark),
                         static_cast<uint8_t>(f.dateByte));
  n += WriteDesc45(ext + n, static_cast<uint8_t>(h.videoStreamType),
                   static_cast<uint8_t>(h.audioStreamType), f.info45);
  std::memcpy(ext + n, h.desc41, kDescCompanySize);
  n += kDescCompanySize;
  ext[0] = 0x00;
  ext[1] = 0x01;
  ext[2] = 0x00;
  ext[3] = static_cast<uint8_t>((n - 4) / 4);
  int32_t r = Emit(h, w, {kPriv, kRtpPrivPt, true, true, ext, n, nullptr, 0, nullptr, 0});
  if (r != kPackOk) return r;

  uint8_t ext2[4 + kDescVideoInfoSize + kDesc44Size + kDescAudioInfoSize];
  n = 4;
  if (h.streams & 1) {
    std::memcpy(ext2 + n, h.desc42, kDescVideoInfoSize);
    n += kDescVideoInfoSize;
    if (h.desc44Enable) {
      std::memcpy(ext2 + n, h.desc44, kDesc44Size);
      n += kDesc44Size;
    }
  }
  if (h.streams & 2) {
    std::memcpy(ext2 + n, h.desc43, kDescAudioInfoSize);
    n += kDescAudioInfoSize;
  }
  ext2[0] = 0x00;
  ext2[1] = 0x02;
  ext2[2] = 0x00;
  ext2[3] = static_cast<uint8_t>((n - 4) / 4);
  return Emit(h, w, {kPriv, kRtpPrivPt, true, true, ext2, n, nullptr, 0, nullptr, 0});
}

// H.264 (RFC 6184) and H.265 (RFC 7798) from start-code input: a single NAL unit packet
// when the unit fits, else fragmentation units. A unit that fills its fragments exactly
// ends with the last full fragment: no empty fragment follows it.
int32_t PackNal(RtpPackHandle& h, ByteWriter& w, const RtpPackFrame& f, const uint8_t* d,
                uint32_t n, bool hevc, const uint8_t* ext, uint32_t extLen, uint32_t room) {
  const uint32_t hdrLen = hevc ? 2 : 1;
  const uint8_t* p = d;
  uint32_t rem = n;
  bool start = false;
  if (f.first) {
    if (n < 4 + hdrLen) return kPackErrParam;
    h.nal[0] = extLen ? f.nalHeader : d[4];
    h.nal[1] = hevc ? (extLen ? f.nalHeader2 : d[5]) : 0;
    // With the extension the enciphered span begins at byte 4 and is sent whole behind
    // the clear header byte(s).
    const uint32_t skip = extLen ? 4 : 4 + hdrLen;
    p = d + skip;
    rem = n - skip;
    start = true;
    if (f.nalEnd && hdrLen + rem <= room) {
      if (!Room(h, w)) return kPackErrOverflow;
      h.progress = n;
      return Emit(h, w, {kVideo, h.videoPt, f.frameEnd != 0, extLen != 0, ext, extLen, h.nal,
                         hdrLen, p, rem});
    }
  } else if (n == 0) {
    return kPackOk;
  }
  uint8_t fu[3];
  uint32_t fuLen;
  uint8_t type;
  if (hevc) {
    fu[0] = static_cast<uint8_t>((h.nal[0] & 0x81) | (kHevcFu << 1));
    fu[1] = h.nal[1];
    type = (h.nal[0] >> 1) & 0x3F;
    fuLen = 3;
  } else {
    fu[0] = static_cast<uint8_t>((h.nal[0] & 0xE0) | kFuA);
    type = h.nal[0] & 0x1F;
    fuLen = 2;
  }
  if (room <= fuLen) return kPackErrParam;
  const uint32_t chunk = room - fuLen;
  bool firstPacket = true;
  do {
    if (!Room(h, w)) return kPackErrOverflow;
    const uint32_t take = rem < chunk ? rem : chunk;
    const bool last = take == rem;
    fu[fuLen - 1] = static_cast<uint8_t>(type | (start ? 0x80 : 0) | (last && f.nalEnd ? 0x40 : 0));
    const bool marker = last && f.frameEnd && f.nalEnd;
    PrefetchAhead(p, rem, chunk, firstPacket);
    int32_t r = Emit(h, w, {kVideo, h.videoPt, marker, extLen != 0, ext, extLen, fu, fuLen, p,
                            take});
    if (r != kPackOk) return r;
    p += take;
    rem -= take;
    h.progress += take;
    start = false;
    firstPacket = false;
  } while (rem > 0);
  return kPackOk;
}

// Every other media format: a payload header per packet (possibly empty), then raw data.
int32_t PackRaw(RtpPackHandle& h, ByteWriter& w, const RtpPackFrame& f, const uint8_t* p,
                uint32_t rem, bool video, const uint8_t* ext, uint32_t extLen, uint32_t room) {
  const uint32_t total = rem;
  bool firstPacket = true;
  do {
    if (!Room(h, w)) return kPackErrOverflow;
    uint8_t pre[8];
    uint32_t preLen = 0;
    const uint32_t offset = total - rem;
    if (video) {
      switch (h.videoStreamType) {
        case RTP_VIDEO_MPEG4:
          if (extLen && firstPacket) {
            pre[0] = f.nalHeader;
            pre[1] = f.nalHeader2;
            preLen = 2;
          }
          break;
        case RTP_VIDEO_MPEG2:
          preLen = 4;
          break;
        case RTP_VIDEO_JPEG:
          std::memcpy(pre, f.jpegHeader, 8);
          pre[1] = static_cast<uint8_t>(offset >> 16);
          pre[2] = static_cast<uint8_t>(offset >> 8);
          pre[3] = static_cast<uint8_t>(offset);
          preLen = 8;
          break;
        default:
          break;
      }
    } else {
      switch (h.audioStreamType) {
        case RTP_AUDIO_AAC:
          pre[0] = 0x00;
          pre[1] = 0x10;  // AU-headers-length: one 16-bit AU header
          pre[2] = static_cast<uint8_t>((total << 3) >> 8);
          pre[3] = static_cast<uint8_t>(total << 3);
          preLen = 4;
          break;
        case RTP_AUDIO_MPEG1:
        case RTP_AUDIO_MPEG2:
          pre[0] = 0;
          pre[1] = 0;
          pre[2] = static_cast<uint8_t>(offset >> 8);
          pre[3] = static_cast<uint8_t>(offset);
          preLen = 4;
          break;
        case RTP_AUDIO_NIBBLE_A:
        case RTP_AUDIO_NIBBLE_B:
          pre[0] = static_cast<uint8_t>(f.audioHeaderNibble << 4);
          preLen = 1;
          break;
        default:
          break;
      }
    }
    if (room <= preLen) return kPackErrParam;
    const uint32_t chunk = room - preLen;
    const uint32_t take = rem < chunk ? rem : chunk;
    const bool last = take == rem;
    if (video && h.videoStreamType == RTP_VIDEO_MPEG2) {
      // RFC 2250: MBZ, T 0, TR, AN 0, N 0, S 0, B (begin of slice), E (end of slice),
      // P (picture type: 1 I, 2 P), FBV, BFC, FFV, FFC 0.
      const uint32_t ptype = f.kind == RTP_FRAME_VIDEO_KEY ? 1 : 2;
      const uint32_t v = (f.temporalRef & 0x3FF) << 16 | (firstPacket ? 1u : 0u) << 12 |
                         (last ? 1u : 0u) << 11 | ptype << 8;
      pre[0] = static_cast<uint8_t>(v >> 24);
      pre[1] = static_cast<uint8_t>(v >> 16);
      pre[2] = static_cast<uint8_t>(v >> 8);
      pre[3] = static_cast<uint8_t>(v);
    }
    const bool marker = last && f.frameEnd && (!video || f.nalEnd);
    PrefetchAhead(p, rem, chunk, firstPacket);
    int32_t r = Emit(h, w, {video ? kVideo : kAudio, video ? h.videoPt : h.audioPt, marker,
                            extLen != 0, ext, extLen, pre, preLen, p, take});
    if (r != kPackOk) return r;
    p += take;
    rem -= take;
    h.progress += take;
    firstPacket = false;
  } while (rem > 0);
  return kPackOk;
}

// Private data: a block with its own 12-byte head that stands in the header extension.
int32_t PackPrivate(RtpPackHandle& h, ByteWriter& w, const uint8_t* d, uint32_t n) {
  if (n < kPrivHeadSize) return kPackErrParam;
  const bool extBit = h.extEnable != 0;
  const uint32_t frag = h.maxPacket - 2 * kRtpHeaderSize;
  if (n <= frag) {
    if (!Room(h, w)) return kPackErrOverflow;
    h.progress = n;
    return Emit(h, w, {kPriv, kRtpPrivPt, true, extBit, d, n, nullptr, 0, nullptr, 0});
  }
  std::memcpy(h.privHead, d, kPrivHeadSize);
  const bool meta = d[0] == 0x10 && d[1] == 0x02;
  const uint8_t* p = d + kPrivHeadSize;
  uint32_t rem = n - kPrivHeadSize;
  h.fragCount = (rem + frag - 1) / frag;
  h.fragIndex = 0;
  while (rem > 0) {
    if (!Room(h, w)) return kPackErrOverflow;
    const uint32_t take = rem < frag ? rem : frag;
    const bool last = take == rem;
    // Whole words: a last fragment that is not a multiple of 4 bytes is counted up,
    // never cut short (its bytes all go out; padding fills the packet).
    const uint32_t words = (take + 8 + 3) / 4;
    h.privHead[2] = static_cast<uint8_t>(words >> 8);
    h.privHead[3] = static_cast<uint8_t>(words);
    if (meta) {
      h.privHead[7] = static_cast<uint8_t>(h.fragCount);
      h.privHead[8] = static_cast<uint8_t>(h.fragIndex);
    }
    int32_t r = Emit(h, w, {kPriv, kRtpPrivPt, last || meta, extBit, h.privHead, kPrivHeadSize,
                            nullptr, 0, p, take});
    if (r != kPackOk) return r;
    p += take;
    rem -= take;
    h.progress += take;
    ++h.fragIndex;
  }
  return kPackOk;
}

// The scan data of a whole JPEG picture: behind the SOS segment. Returns false when the
// piece has no complete SOS header.
bool SkipToScan(const uint8_t*& p, uint32_t& n) {
  for (uint32_t i = 0; i + 3 < n; ++i) {
    if (p[i] == 0xFF && p[i + 1] == 0xDA) {
      const uint32_t segLen = (p[i + 2] << 8) | p[i + 3];
      const uint32_t start = i + 2 + segLen;
      if (segLen < 2 || start > n) return false;
      p += start;
      n -= start;
      return true;
    }
  }
  return false;
}

}  // namespace

uint32_t RtpNormalizeMaxPacket(uint32_t v) {
  // Either rule keeps at most 8,192 bytes: a larger packet would not fit the 16-bit
  // length of the pool's packet prefix for long, nor any buffer the paths give.
  if (v % 4 == 0) return v >= kMinMaxPacket && v <= kMaxMaxPacket ? v : kRtpMaxPacketFallback;
  const uint32_t down = v & ~3u;
  if ((down < 1020 || down > 8184) && down != 8188) return kRtpMaxPacketFallback;
  return down + 4;
}

int32_t RTPPACK_GetMemSize(uint32_t* size) {
  if (size == nullptr) return kPackErrNull;
  *size = kRtpPackHandleSize;
  return kPackOk;
}

int32_t RTPPACK_Create(RtpPackCreateBlock* block, RtpPackHandle** handle) {
  if (block == nullptr || block->memory == nullptr || handle == nullptr) return kPackErrNull;
  if (block->size < kRtpPackHandleSize) return kPackErrParam;
  const RtpPackParam& p = block->param;
  auto* h = new (block->memory) RtpPackHandle{};
  h->streams = p.streams;
  h->word1 = p.word1;
  h->videoStreamType = p.videoStreamType;
  h->audioStreamType = p.audioStreamType;
  h->maxPacket = RtpNormalizeMaxPacket(p.maxPacket);
  h->ssrc[kVideo] = p.videoSsrc;
  h->ssrc[kAudio] = p.audioSsrc;
  h->ssrc[kPriv] = p.privSsrc;
  h->videoPt = p.videoPt;
  h->audioPt = p.audioPt;
  h->extEnable = p.extEnable;
  h->padEnable = p.padEnable;
  h->desc44Enable = (p.streams & 1) && p.videoInfo.desc44;
  WriteDescCompanyInfo(h->desc41, p.companyData + 4);
  if (p.streams & 1) WriteDescVideoInfo(h->desc42, p.videoInfo);
  if (h->desc44Enable) WriteDesc44(h->desc44, p.videoInfo);
  if (p.streams & 2) WriteDesc43(h->desc43, p.audioInfo);
  for (uint16_t& s : h->seq) s = static_cast<uint16_t>(std::rand());
  *handle = h;
  return kPackOk;
}

int32_t RTPPACK_Process(RtpPackHandle* h, RtpPackFrame* f) {
  if (h == nullptr || f == nullptr || f->out == nullptr ||
      (f->data == nullptr && f->dataLen > 0)) {
    return kPackErrNull;
  }
  if (f->outSize < h->maxPacket) return kPackErrOverflow;
  if (f->kind > RTP_FRAME_PRIVATE) return kPackErrType;
  h->timestamp = f->timestamp;
  h->packetCount = 0;
  h->progress = 0;
  const uint8_t ext[5] = {f->ext1, f->ext2, f->ext3, f->ext4, f->ext5};
  std::memcpy(h->ext, ext, sizeof ext);

  ByteWriter w(f->out, f->outSize);
  int32_t r = kPackOk;
  if (f->infoA && f->first && f->keyFrame && h->extEnable) {
    r = PutInfoPackets(*h, w, *f);
    if (r != kPackOk) return r;
  }

  const uint8_t* d = f->data;
  uint32_t n = f->dataLen;
  const bool video = f->kind < RTP_FRAME_AUDIO;
  if (video && h->videoStreamType == RTP_VIDEO_JPEG && f->jpegSkipToScan) {
    if (!SkipToScan(d, n)) return 0;
  }
  if (f->kind == RTP_FRAME_AUDIO && h->audioStreamType == RTP_AUDIO_AAC) {
    if (n < 7) return kPackErrParam;
    d += 7;
    n -= 7;
  }

  if (f->kind == RTP_FRAME_PRIVATE) {
    r = PackPrivate(*h, w, d, n);
  } else {
    uint8_t mediaExt[kRtpExtSize];
    const bool withExt = h->extEnable && ExtComplete(*h);
    if (withExt) BuildMediaExt(*h, mediaExt);
    const uint32_t extLen = withExt ? kRtpExtSize : 0;
    const uint32_t room = h->maxPacket - kRtpHeaderSize - extLen;
    const uint32_t vt = h->videoStreamType;
    if (video && (vt == RTP_VIDEO_H264 || vt == RTP_VIDEO_H264_ALT || vt == RTP_VIDEO_H265)) {
      r = PackNal(*h, w, *f, d, n, vt == RTP_VIDEO_H265, withExt ? mediaExt : nullptr, extLen,
                  room);
    } else {
      r = PackRaw(*h, w, *f, d, n, video, withExt ? mediaExt : nullptr, extLen, room);
    }
  }
  if (r != kPackOk) return r;
  f->bytes = static_cast<uint32_t>(w.Pos());
  f->packets = h->packetCount;
  return kPackOk;
}
