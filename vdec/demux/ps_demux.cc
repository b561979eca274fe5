/*
 * Turns the waiting bytes of a ring into callback calls, one unit at a time. PSDEMUX_Process first
 * looks for a stream map, then parses units in a loop, and a unit is skipped only on the turn
 * after it was parsed, so a payload the callback refuses stays in place. Pack headers and maps
 * hand nothing on; they leave clock, stream ids and frame kind in the state, where the next video
 * PES picks them up. Lost sync resumes at the next accepted start code, while refused data or
 * memory goes back to the map search.
 */
#include "vdec/demux/ps_demux.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>

#include "venc/pack/byte_io.h"

using pack::RdBe16;
using pack::RdBe32;

namespace {

constexpr uint32_t kStartCodePrefix = 0x000001;
constexpr uint8_t kIdPack = 0xBA;
constexpr uint8_t kIdMap = 0xBC;
constexpr uint32_t kPackHeaderMin = 14;
constexpr uint32_t kPesHeaderMin = 9;  // start code, length, two flag bytes, header length

bool IsVideoStreamType(uint8_t t) {
  return t == 0x01 || t == 0x02 || t == 0x10 || t == 0x1B || t == 0xB0 || t == 0xB1;
}
bool IsAudioStreamType(uint8_t t) {
  return t == 0x03 || t == 0x04 || t == 0x0F || (t >= 0x90 && t <= 0x93) || t == 0x96 ||
         t == 0x98 || t == 0x99;
}
// Stream ids a map may assign to a PES stream.
bool IsPesStreamId(uint8_t id) { return id == 0xBD || (id >= 0xC0 && id <= 0xEF); }

// The 4 bytes at an aligned ring offset (the ring size is a multiple of 4, so they
// never straddle the end).
uint32_t WordAt(const DemuxInput* in, uint32_t off) {
  return RdBe32(in->ringBuf + DemuxRingPos(in, off));
}

// Start codes of other streams, such as padding, are no place to resume at, although
// PSDEMUX_parse_PES passes over them by their length while in sync.
bool Accepted(const PsDemuxState* h, uint32_t word) {
  if (word >> 8 != kStartCodePrefix) return false;
  uint32_t id = word & 0xFF;
  return id == h->videoId || id == h->audioId || id == h->privateId || id == kIdPack ||
         id == kIdMap;
}

// Rounds the read offset up to a multiple of 4; false when that passes the waiting bytes.
bool AlignRead(DemuxInput* in) {
  // An offset of 6 skips 2 bytes to reach 8. When fewer bytes are waiting than the gap needs,
  // nothing moves and the next call tries again.
  uint32_t r = in->ringRead & 3;
  if (r == 0) return true;
  if (4 - r > in->ringAvail) return false;
  DemuxRingSkip(in, 4 - r);
  return true;
}

// SCR base bits 32..1 of a pack header.
uint32_t Scr45k(const uint8_t* b) {
  // Marker bits split the 33-bit base into runs of 3, 2, 8, 5, 2, 8 and 5 bits. Dropping the
  // lowest bit turns the 90 kHz clock into 45 kHz and makes the value fit 32 bits.
  uint64_t scr = static_cast<uint64_t>((b[4] >> 3) & 7) << 30 |
                 static_cast<uint64_t>(b[4] & 3) << 28 | static_cast<uint64_t>(b[5]) << 20 |
                 static_cast<uint64_t>(b[6] >> 3) << 15 | static_cast<uint64_t>(b[6] & 3) << 13 |
                 static_cast<uint64_t>(b[7]) << 5 | (b[8] >> 3);
  return static_cast<uint32_t>(scr >> 1);
}

// PTS bits 32..1 of the 5 PTS bytes.
uint32_t Pts45k(const uint8_t* p) {
  // Here the runs are 3, 8, 7, 8 and 7 bits. The bytes 21 00 01 1C 21 hold 28 * 128 + 16 = 3600,
  // which is returned as 1800.
  uint64_t pts = static_cast<uint64_t>((p[0] >> 1) & 7) << 30 | static_cast<uint64_t>(p[1]) << 22 |
                 static_cast<uint64_t>(p[2] >> 1) << 15 | static_cast<uint64_t>(p[3]) << 7 |
                 (p[4] >> 1);
  return static_cast<uint32_t>(pts >> 1);
}

// A pack header of n looked-at bytes: its length, or kDemuxErrSync.
int32_t ParsePackHeader(PsDemuxState* h, const uint8_t* b, uint32_t n) {
  if (n < kPackHeaderMin) return kDemuxErrSync;
  uint32_t stuffing = b[13] & 7;
  // The leading bits 01 mark an MPEG-2 pack header, and the five bits above the stuffing count
  // must all be set: 0xFE means 6 stuffing bytes and a length of 20.
  if ((b[4] >> 6) != 1 || b[13] < 0xF8 || n < kPackHeaderMin + stuffing) {
    DemuxLogf(h->log, "PSDEMUX_parse_PSH_Error!!%x\n", b[4]);
    return kDemuxErrSync;
  }
  h->frame.scr45k = Scr45k(b);
  h->frame.kind = PS_KIND_VIDEO;
  // A pack header alone announces an ordinary frame. A map behind it raises the kind to key frame,
  // so the order of the two units matters.
  h->headerKind = PS_KIND_VIDEO;
  h->frame.len = 0;
  h->frame.scrambling = 0;
  // The recorder's muxer puts a private 32-bit value into 6 stuffing bytes.
  if (stuffing == 6) h->info.descInfo.video.privValue = RdBe32(b + 16);
  return static_cast<int32_t>(kPackHeaderMin + stuffing);
}

// Reads the pack header at `off` behind the read offset, if it is one.
int32_t PackHeaderAt(DemuxInput* in, PsDemuxState* h, uint32_t off, uint32_t limit) {
  // Room for the fixed part and the most stuffing three bits can count. The bytes are copied out
  // because a header may straddle the ring's end.
  uint8_t b[kPackHeaderMin + 7];
  // The caller keeps off within the waiting bytes; otherwise this subtraction would wrap.
  uint32_t n = in->ringAvail - off;
  if (n > sizeof(b)) n = sizeof(b);
  // The limit stops the header at the map when PSDEMUX_search_PSM looks backwards, so map bytes
  // are not taken for stuffing.
  if (n > limit) n = limit;
  if (n < kPackHeaderMin || !DemuxRingCopy(in, off, n, b)) return kDemuxWait;
  return ParsePackHeader(h, b, n);
}

void LogSyncLost(DemuxInput* in, const PsDemuxState* h, uint32_t off) {
  if (h->log.fn == nullptr) return;
  // Zeroed, so positions past the waiting bytes print as 00.
  uint8_t b[16] = {};
  uint32_t n = in->ringAvail > off ? in->ringAvail - off : 0;
  DemuxRingCopy(in, off, n < 16 ? n : 16, b);
  DemuxLogf(h->log,
            "ERR ZEV_PSDEMUX_LIB_E_SYNC_LOST chan = %d %02x %02x %02x %02x %02x %02x %02x "
            "%02x %02x %02x %02x %02x %02x %02x %02x %02x",
            static_cast<int>(in->chan), b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8],
            b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

// Whether the next unit is video, not video, or not yet here; kDemuxErrSync when no
// start code follows where one must.
int32_t NextKind(DemuxInput* in, PsDemuxState* h, uint32_t len) {
  // The caller has checked that len bytes are waiting, so this cannot wrap.
  uint32_t behind = in->ringAvail - len;
  if (behind < 5) return PS_NEXT_UNKNOWN;
  // A start code is accepted right behind the unit or 4 bytes further on. In the second case the
  // next parse fails at the gap, and the resync in PSDEMUX_Process steps over those 4 bytes.
  for (uint32_t skip : {0u, 4u}) {
    if (behind < skip + 4) return PS_NEXT_UNKNOWN;
    uint32_t off = len + skip;
    if (DemuxRingAt(in, off) == 0 && DemuxRingAt(in, off + 1) == 0 &&
        DemuxRingAt(in, off + 2) == 1) {
      return DemuxRingAt(in, off + 3) == h->videoId ? PS_NEXT_VIDEO : PS_NEXT_OTHER;
    }
  }
  LogSyncLost(in, h, len);
  return kDemuxErrSync;
}

// A PES of the accepted streams: hands its payload to the callback.
int32_t ParsePayload(DemuxInput* in, PsDemuxState* h, const uint8_t* d, uint32_t len,
                     uint32_t nextKind) {
  if (len < kPesHeaderMin || !(d[6] & 0x80)) return kDemuxErrSync;
  uint32_t hdrLen = d[8];
  if (kPesHeaderMin + hdrLen > len) {
    DemuxLogf(h->log, "PSDEMUX_parse_PES: header_len %u > pes_len %u\n", hdrLen, len);
    return kDemuxErrData;
  }
  uint8_t id = d[3];
  uint32_t kind;
  if (id == h->videoId) {
    // The data alignment bit marks a PES that starts a unit, which takes the kind left by the last
    // pack header or map; without the bit it continues the frame under way.
    kind = (d[6] & 0x04) ? static_cast<uint32_t>(h->headerKind) : uint32_t{PS_KIND_VIDEO_CONT};
    if (kind == PS_KIND_VIDEO_KEY) h->inKeyFrame = 1;
    if (kind == PS_KIND_VIDEO) h->inKeyFrame = 0;
    // Only key frames pass: a continuation belongs to the frame it continues.
    bool key = kind == PS_KIND_VIDEO_KEY || (kind == PS_KIND_VIDEO_CONT && h->inKeyFrame);
    // Returning the length consumes the PES without a callback.
    if (in->bDecodeIFrameOnly && !key) return static_cast<int32_t>(len);
  } else {
    kind = id == h->audioId ? PS_KIND_AUDIO : PS_KIND_PRIVATE;
  }
  PsDemuxFrame& f = h->frame;
  f.kind = kind;
  f.bPts = 0;
  f.bNalEnd = 0;
  f.bFrameEnd = 0;
  // Either flag bit calls for the 5 PTS bytes. A DTS behind them is not read, but hdrLen still
  // steps over it.
  if (d[7] & 0xC0) {
    if (hdrLen < 5) {
      DemuxLogf(h->log, "PSDEMUX_parse_PES: pts without room, header_len %u\n", hdrLen);
      return kDemuxErrData;
    }
    f.pts45k = Pts45k(d + 9);
    f.bPts = 1;
  }
  f.scrambling = (d[6] >> 4) & 3;
  if (hdrLen != 0) {
    // The last header byte carries the end marks as cleared bits: 0xFF ends nothing, 0xFE a NAL
    // unit only, 0xFA both NAL unit and frame. Without optional header bytes both flags stay 0.
    uint8_t mark = d[8 + hdrLen];
    f.bNalEnd = (mark & 0x01) == 0;
    f.bFrameEnd = (mark & 0x05) == 0;
  }
  f.nextKind = nextKind;
  f.payload = d + kPesHeaderMin + hdrLen;
  f.len = len - kPesHeaderMin - hdrLen;
  f.info = &h->info;
  if (f.len == 0) return static_cast<int32_t>(len);  // nothing to hand on: pass it over
  // Waiting leaves the read offset on this PES. The retry builds the same frame record again,
  // since headerKind has not changed.
  if (h->callback(&f, h->user) < 0) return kDemuxWait;
  return static_cast<int32_t>(len);
}

// The program stream map: stream ids and types, private descriptors.
int32_t ParseMap(PsDemuxState* h, const uint8_t* d, uint32_t len) {
  constexpr uint32_t kCrcLen = 4;
  // 12 bytes precede the first entry: 6 of start code and length, 2 of flags and two 16-bit
  // lengths. The CRC at the end is kept out of every bound below.
  if (len < 12 + kCrcLen) return kDemuxErrData;
  uint32_t end = len - kCrcLen;
  uint32_t infoLen = RdBe16(d + 8);
  if (10 + infoLen + 2 > end) {
    DemuxLogf(h->log, "PSDEMUX_parse_PSM: info_len %u > psm_len %u\n", infoLen, len);
    return kDemuxErrData;
  }
  if (ParsePrivateDescriptors(d + 10, infoLen, &h->info.descInfo) < 0) return kDemuxErrData;
  uint32_t p = 12 + infoLen;
  uint32_t esEnd = p + RdBe16(d + 10 + infoLen);
  if (esEnd > end) {
    DemuxLogf(h->log, "PSDEMUX_parse_PSM: es_map_len %u > psm_len %u\n", esEnd - p, len);
    return kDemuxErrData;
  }
  // Each entry is a type, an id, a 16-bit length and that many descriptor bytes. When several
  // entries are of one class, the last one sets the id.
  while (p + 4 <= esEnd) {
    uint8_t type = d[p];
    uint8_t id = d[p + 1];
    uint32_t esInfoLen = RdBe16(d + p + 2);
    if (p + 4 + esInfoLen > esEnd) {
      DemuxLogf(h->log, "PSDEMUX_parse_PSM: es_info_len %u past the map\n", esInfoLen);
      return kDemuxErrData;
    }
    if (IsPesStreamId(id)) {
      if (IsVideoStreamType(type)) {
        h->info.streamFlags |= 1;
        h->videoId = id;
        h->info.videoStreamType = type;
      } else if (IsAudioStreamType(type)) {
        h->info.streamFlags |= 2;
        h->audioId = id;
        h->info.audioStreamType = type;
      } else if (type == 0xBD) {
        h->info.streamFlags |= 4;
        h->privateId = id;
        h->info.privateStreamType = type;
      }
    }
    // Descriptors of single streams are read only once descInfo is marked valid.
    if (h->info.descInfo.valid && esInfoLen != 0 &&
        ParsePrivateDescriptors(d + p + 4, esInfoLen, &h->info.descInfo) < 0) {
      return kDemuxErrData;
    }
    p += 4 + esInfoLen;
  }
  // The next aligned video PES is now a key frame, and the raised count lets PSDEMUX_Process go
  // straight to parsing.
  h->frame.kind = PS_KIND_VIDEO_KEY;
  h->headerKind = PS_KIND_VIDEO_KEY;
  h->psmCount++;
  return static_cast<int32_t>(len);
}

// The ids hold until a map names others; PSDEMUX_Reset does not bring them back.
void SetDefaults(PsDemuxState* h) {
  h->videoId = 0xE0;
  h->audioId = 0xC0;
  h->privateId = 0xBD;
  PrivDescInfo& d = h->info.descInfo;
  d.video.year = d.dateTime.year = 2000;
  d.video.month = d.dateTime.month = 1;
  d.video.day = d.dateTime.day = 1;
  d.video.framePeriod = 3600;  // 40 ms
  d.audio.sampleRate = 16000;
  d.audio.bitRate = 16000;
}

}  // namespace

int32_t PSDEMUX_GetMemSize(PsDemuxParam* param) {
  if (param == nullptr) return kDemuxErrNull;
  param->memSize = sizeof(PsDemuxState);
  return kDemuxOk;
}

int32_t PSDEMUX_Create(const PsDemuxParam* param, PsDemuxState** handle) {
  if (param == nullptr || handle == nullptr || param->mem == nullptr ||
      param->callback == nullptr) {
    return kDemuxErrNull;
  }
  // Constructing the state at a misaligned address would be undefined behaviour.
  if (param->memSize < sizeof(PsDemuxState) ||
      reinterpret_cast<uintptr_t>(param->mem) % alignof(PsDemuxState) != 0) {
    return kDemuxErrMem;
  }
  // Value initialization zeroes psmCount, so the first PSDEMUX_Process call starts with the map
  // search.
  PsDemuxState* h = new (param->mem) PsDemuxState{};
  h->word = param->word;
  h->frame.chan = param->chan;
  h->frame.userWord = param->userWord;
  h->callback = param->callback;
  h->user = param->user;
  h->log = param->log;
  SetDefaults(h);
  *handle = h;
  return kDemuxOk;
}

// Stream ids, types and the ring's read offset stay as they are; only the zero count forces the
// new search.
int32_t PSDEMUX_Reset(PsDemuxState* h) {
  if (h == nullptr) return kDemuxErrNull;
  h->psmCount = 0;
  h->inKeyFrame = 0;
  VideoInfoRec& v = h->info.descInfo.video;
  v.privValue = 0;
  v.width = 0;
  v.height = 0;
  v.flagA = 0;
  v.fieldB = 0;
  return kDemuxOk;
}

int32_t PSDEMUX_search_start_code(DemuxInput* in, PsDemuxState* h) {
  if (in->ringRead & 3) {
    DemuxLogf(h->log, "PSDEMUX_search_start_code_Not_Align,r=%u,w=%u\n", in->ringRead,
              in->ringWrite);
  }
  if (!AlignRead(in)) return kDemuxWait;
  uint32_t pos = 0;
  for (; pos + 4 <= in->ringAvail; pos += 4) {
    if (Accepted(h, WordAt(in, pos))) {
      DemuxRingSkip(in, pos);
      return kDemuxOk;
    }
  }
  // All whole words looked at are dropped, and up to 3 bytes stay for the next call: with 10
  // waiting, 8 go and 2 remain.
  DemuxRingSkip(in, pos);
  return kDemuxWait;
}

int32_t PSDEMUX_search_PSM(DemuxInput* in, PsDemuxState* h) {
  if (in->ringRead & 3) {
    DemuxLogf(h->log, "chan:%d   PSDEMUX_search_PSM_Not_Align,r=%d,w=%d",
              static_cast<int>(in->chan), static_cast<int>(in->ringRead),
              static_cast<int>(in->ringWrite));
  }
  if (!AlignRead(in)) return kDemuxWait;
  constexpr uint32_t kMapWord = kStartCodePrefix << 8 | kIdMap;
  constexpr uint32_t kPackWord = kStartCodePrefix << 8 | kIdPack;
  uint32_t pos = 0;
  for (; pos + 4 <= in->ringAvail; pos += 4) {
    if (WordAt(in, pos) != kMapWord) continue;
    // The pack header in front of the map gives the key frame's SCR.
    for (uint32_t back = 20; back >= 4; back -= 4) {
      if (pos >= back && WordAt(in, pos - back) == kPackWord) {
        PackHeaderAt(in, h, pos - back, back);
        break;
      }
    }
    DemuxRingSkip(in, pos);
    return kDemuxOk;
  }
  // Keep the last 20 bytes: a pack header there belongs to a map still to come.
  DemuxRingSkip(in, pos > 20 ? pos - 20 : 0);
  return kDemuxWait;
}

int32_t PSDEMUX_parse_PES(DemuxInput* in, PsDemuxState* h) {
  // A shorter tail waits even if it holds a whole small unit; this also covers the fixed reads of
  // the first 6 bytes.
  if (in->ringAvail < 20) return kDemuxWait;
  if ((in->ringRead & 3) != 0) return kDemuxErrSync;
  uint32_t word = WordAt(in, 0);
  if (word >> 8 != kStartCodePrefix) return kDemuxErrSync;
  uint8_t id = static_cast<uint8_t>(word);
  // A pack header has no length field, so it must branch off before bytes 4 and 5 are read as one.
  if (id == kIdPack) return PackHeaderAt(in, h, 0, in->ringAvail);

  uint32_t len = (static_cast<uint32_t>(DemuxRingAt(in, 4)) << 8 | DemuxRingAt(in, 5)) + 6;
  // Tested before the wait for data: a corrupt length of up to 65535 + 6 could otherwise hold the
  // channel on bytes that a small ring never has room for.
  if (len > kPsMaxPesPacketLen) {
    DemuxLogf(h->log, "PSDEMUX_parse_PES: pes_len =%d>MAX_PES_PACKET_LEN!!\n",
              static_cast<int>(len));
    return kDemuxErrSync;
  }
  if (len > in->ringAvail) return kDemuxWait;
  const uint8_t* d = DemuxRingContig(in, 0, len);
  if (d == nullptr) {
    DemuxLogf(h->log, "PSDEMUX_parse_PES: pes_len %u wraps past the spare room %u\n", len,
              in->ringSpare);
    return kDemuxErrMem;
  }
  // Looked at before the unit is used: a wrong length seldom lands on a start code, and the unit
  // is then refused instead of handed on.
  int32_t nextKind = NextKind(in, h, len);
  if (nextKind < 0) return nextKind;
  if (id == h->videoId || id == h->audioId || id == h->privateId) {
    return ParsePayload(in, h, d, len, static_cast<uint32_t>(nextKind));
  }
  if (id == kIdMap) return ParseMap(h, d, len);
  return static_cast<int32_t>(len);  // system header, padding: passed over
}

int32_t PSDEMUX_Process(DemuxInput* in, PsDemuxState* h) {
  // WordAt and AlignRead rely on a ring size that is a multiple of 4.
  if (h == nullptr || !DemuxRingValid(in) || in->ringSize % 4 != 0) return kDemuxErrNull;
  DemuxRingUpdateAvail(in);
  if (h->psmCount == 0) {
    int32_t found = PSDEMUX_search_PSM(in, h);
    DemuxRingUpdateAvail(in);
    if (found != kDemuxOk) return kDemuxOk;
  }
  int32_t res = 0;
  do {
    // The first turn skips nothing; each later one consumes the unit that the turn before
    // returned.
    DemuxRingSkip(in, static_cast<uint32_t>(res));
    res = PSDEMUX_parse_PES(in, h);
    if (in->bRestDec) return kDemuxOk;
  } while (res > 0);

  if (res == kDemuxWait) return kDemuxOk;
  if (res == kDemuxErrSync) {
    if (in->ringRead != in->ringWrite) {
      // Stepping past the current word keeps the search from finding the same failing start code
      // again. psmCount stays, so parsing goes on without a new map.
      DemuxRingSkip(in, in->ringAvail >= 4 ? 4 : 0);
      PSDEMUX_search_start_code(in, h);
      DemuxRingUpdateAvail(in);
    }
    return kDemuxOk;
  }
  if (res == kDemuxErrMem || res == kDemuxErrData) {
    if (in->ringRead != in->ringWrite) {
      DemuxRingSkip(in, in->ringAvail >= 4 ? 4 : 0);
      // After refused data the stream ids and descriptors are in doubt, so parsing resumes at the
      // next map, and the caller gets the error, unlike after lost sync.
      h->psmCount = 0;
    }
    return res;
  }
  return kDemuxErrNull;
}
