#include "venc/pack/ts_pack.h"

#include <cstring>
#include <new>

#include "venc/pack/byte_io.h"
#include "venc/pack/crc32.h"
#include "venc/pack/mpeg_time.h"

namespace {

using pack::ByteWriter;

constexpr uint32_t kTsHeader = 4;
constexpr uint32_t kTsPayload = kTsPacketSize - kTsHeader;  // 184
constexpr uint32_t kFirstPesHeader = 15;  // 9 + PTS + one stuffing byte
constexpr uint32_t kNextPesHeader = 10;   // 9 + one stuffing byte
constexpr uint32_t kPcrAfLength = 7;      // flags + 6 PCR bytes
constexpr uint8_t kAfPcrKey = 0x70;       // random_access, ES priority, PCR_flag
constexpr uint8_t kAfPcr = 0x10;          // PCR_flag
constexpr uint8_t kAfRandomAccess = 0x40;

void PutTsHeader(ByteWriter& w, bool unitStart, uint16_t pid, bool adaptation, uint8_t cc) {
  w.Put8(0x47);
  w.Put8((unitStart ? 0x40 : 0x00) | (pid >> 8));
  w.Put8(pid & 0xFF);
  w.Put8((adaptation ? 0x30 : 0x10) | (cc & 0x0F));
}

// A table packet: header, an adaptation field of stuffing that fills the packet up to the
// section, pointer_field 0, the section and its CRC. Returns false when the packet does
// not come out at 188 bytes.
bool PutTablePacket(ByteWriter& w, uint16_t pid, uint8_t& cc, const uint8_t* section,
                    uint32_t sectionLen, uint32_t afLength) {
  if (kTsHeader + 1 + afLength + 1 + sectionLen + 4 != kTsPacketSize) return false;
  PutTsHeader(w, true, pid, true, cc);
  cc = (cc + 1) & 0x0F;
  w.Put8(afLength);
  w.Put8(0x00);
  w.Fill(0xFF, afLength - 1);
  w.Put8(0x00);  // pointer_field
  w.PutBytes(section, sectionLen);
  w.PutBe32(Crc32Mpeg2(section, sectionLen));
  return w.Ok();
}

bool PutPat(ByteWriter& w, TsPackHandle& h) {
  uint8_t s[12];
  ByteWriter b(s, sizeof s);
  b.Put8(0x00);    // table_id
  b.PutBe16(0xB000 | 13);
  b.PutBe16(0x0000);  // transport_stream_id
  b.Put8(0xC1 | (h.tableVersion & 0x1F) << 1);
  b.Put8(0);
  b.Put8(0);
  b.PutBe16(0x0001);  // program_number
  b.PutBe16(0xE000 | h.pmtPid);
  return PutTablePacket(w, kTsPatPid, h.patCc, s, sizeof s, 166);
}

bool PutPmt(ByteWriter& w, TsPackHandle& h) {
  const bool video = h.streamKind & 1;
  const bool audio = h.streamKind & 2;
  const uint32_t sectionLength = 13 + (video ? 5 : 0) + (audio ? 5 : 0);
  uint8_t s[22];
  ByteWriter b(s, sizeof s);
  b.Put8(0x02);  // table_id
  b.PutBe16(0xB000 | sectionLength);
  b.PutBe16(0x0001);  // program_number
  b.Put8(0xC1 | (h.tableVersion & 0x1F) << 1);
  b.Put8(0);
  b.Put8(0);
  b.PutBe16(0xE000 | h.pcrPid);
  b.PutBe16(0xF000);  // program_info_length 0
  if (video) {
    b.Put8(h.videoStreamType);
    b.PutBe16(0xE000 | h.videoPid);
    b.PutBe16(0xF000);
  }
  if (audio) {
    b.Put8(h.audioStreamType);
    b.PutBe16(0xE000 | h.audioPid);
    b.PutBe16(0xF000);
  }
  const uint32_t afLength = h.streamKind == TS_KIND_VIDEO_AUDIO ? 156 : 161;
  return PutTablePacket(w, h.pmtPid, h.pmtCc, s, static_cast<uint32_t>(b.Pos()), afLength);
}

struct EsState {
  uint16_t pid;
  uint8_t streamId;
  uint8_t* cc;
};

// The frame's bytes as a cursor over its pieces; the callers never ask for more bytes
// than the pieces hold.
struct Source {
  const TsPackPiece* piece;
  uint32_t off = 0;

  const uint8_t* Here() const { return piece->data + off; }
  uint32_t InPiece() const { return piece->len - off; }
  void Copy(uint8_t* dst, uint32_t n) {
    while (n > 0) {
      const uint32_t k = InPiece() < n ? InPiece() : n;
      if (k > 0) std::memcpy(dst, Here(), k);
      dst += k;
      n -= k;
      Skip(k);
    }
  }
  // n bytes onward, no further than the end of the current piece.
  void Skip(uint32_t n) {
    off += n;
    if (off == piece->len) {
      ++piece;
      off = 0;
    }
  }
};

// How far ahead of the payload being copied the rest of its piece is asked into the
// cache. Without it the copy in 184-byte payloads out of memory runs at less than half
// the speed of one memcpy of the same bytes; packets nearer ahead come too late.
constexpr uint32_t kFetchAhead = 8192;

// The packets in the middle of a PES (header and 184 payload bytes, nothing else) for
// `count` payloads from `from`, where `readable` bytes of the piece lie: one tight loop
// over locals, as this is where nearly every byte of a video frame goes.
void PutMiddlePackets(uint8_t* pkt, const uint8_t* from, uint32_t count, uint32_t readable, uint16_t pid,
                      uint8_t& cc) {
  const auto pidHigh = static_cast<uint8_t>(pid >> 8);
  const auto pidLow = static_cast<uint8_t>(pid);
  uint8_t c = cc;
  for (uint32_t i = 0; i < count; ++i, pkt += kTsPacketSize, from += kTsPayload, readable -= kTsPayload) {
    if (readable >= kFetchAhead + kTsPayload) {
      for (uint32_t o = 0; o < kTsPayload; o += 64) __builtin_prefetch(from + kFetchAhead + o);
    }
    pkt[0] = 0x47;
    pkt[1] = pidHigh;
    pkt[2] = pidLow;
    pkt[3] = static_cast<uint8_t>(0x10 | c);
    c = (c + 1) & 0x0F;
    std::memcpy(pkt + kTsHeader, from, kTsPayload);
  }
  cc = c;
}

// Cuts one PES (header bytes hdr, then payloadLen bytes of src) into TS packets. The first packet
// of the frame carries the adaptation field with the PCR (video) or the random access
// flag (audio); a packet whose payload falls short of its room is filled up by stuffing
// in its adaptation field.
bool PutPesInPackets(ByteWriter& w, const EsState& es, const uint8_t* hdr, uint32_t hdrLen,
                     Source& src, uint32_t payloadLen, bool& frameStart, const TsPackFrame& f) {
  uint32_t hdrLeft = hdrLen;
  uint32_t left = payloadLen;
  bool unitStart = true;
  while (hdrLeft + left > 0) {
    if (w.Left() < kTsPacketSize) return false;
    if (!frameStart && hdrLeft == 0 && left >= kTsPayload) {
      // Past the PES header the unit has started: every packet is a middle one while
      // whole payloads remain. A payload that spans two pieces goes on its own.
      uint32_t count = src.InPiece() / kTsPayload;
      if (count > left / kTsPayload) count = left / kTsPayload;
      if (count > w.Left() / kTsPacketSize) count = static_cast<uint32_t>(w.Left() / kTsPacketSize);
      if (count == 0) {
        uint8_t one[kTsPayload];
        src.Copy(one, kTsPayload);
        PutMiddlePackets(w.Take(kTsPacketSize), one, 1, kTsPayload, es.pid, *es.cc);
        left -= kTsPayload;
        continue;
      }
      PutMiddlePackets(w.Take(count * kTsPacketSize), src.Here(), count, src.InPiece(), es.pid, *es.cc);
      src.Skip(count * kTsPayload);
      left -= count * kTsPayload;
      continue;
    }
    uint8_t* pkt = w.Take(kTsPacketSize);
    uint32_t afContent = 0;  // adaptation field bytes after the length byte
    uint8_t afFlags = 0;
    if (frameStart) {
      if (f.kind == TS_FRAME_VIDEO) {
        afContent = kPcrAfLength;
        afFlags = f.keyFrame ? kAfPcrKey : kAfPcr;
      } else {
        afContent = 1;
        afFlags = kAfRandomAccess;
      }
    }
    uint32_t room = kTsPayload - (frameStart ? 1 + afContent : 0);
    const uint32_t data = hdrLeft + left;
    bool adaptation = frameStart;
    uint32_t stuffing = 0;
    if (data < room) {
      uint32_t missing = room - data;
      if (!adaptation) {
        adaptation = true;
        --missing;  // the length byte
        if (missing > 0) {
          afContent = 1;  // flags byte 0x00
          --missing;
        }
      }
      stuffing = missing;
      room = data;
    }
    ByteWriter p(pkt, kTsPacketSize);
    PutTsHeader(p, unitStart, es.pid, adaptation, *es.cc);
    *es.cc = (*es.cc + 1) & 0x0F;
    if (adaptation) {
      p.Put8(afContent + stuffing);
      if (afContent > 0) p.Put8(afFlags);
      if (frameStart && f.kind == TS_FRAME_VIDEO) {
        p.PutBe32(f.pcr45k);  // PCR base bits 32-1
        p.Put8(0x7E);         // base bit 0 (always 0), reserved, extension bit 8
        p.Put8(0x00);
      }
      p.Fill(0xFF, stuffing);
    }
    uint32_t h = hdrLeft < room ? hdrLeft : room;
    p.PutBytes(hdr + (hdrLen - hdrLeft), h);
    hdrLeft -= h;
    room -= h;
    const uint32_t d = left < room ? left : room;
    if (uint8_t* to = p.Take(d); to != nullptr) src.Copy(to, d);
    left -= d;
    if (!p.Ok() || p.Left() != 0) return false;
    unitStart = false;
    frameStart = false;
  }
  return true;
}

}  // namespace

int32_t TSPACK_GetMemSize(TsPackParam* param) {
  if (param == nullptr) return kPackErrNull;
  param->handleSize = kTsPackHandleSize;
  return kPackOk;
}

int32_t TSPACK_Create(TsPackParam* param, TsPackHandle** handle) {
  if (param == nullptr || param->handleMem == nullptr || handle == nullptr) return kPackErrNull;
  auto* h = new (param->handleMem) TsPackHandle{};
  h->pmtPid = kTsPmtPid;
  h->pcrPid = kTsVideoPid;
  h->audioPid = kTsAudioPid;
  h->videoPid = kTsVideoPid;
  h->videoId = 0xE0;
  h->audioId = 0xC0;
  h->videoStreamType = param->videoStreamType;
  h->audioStreamType = param->audioStreamType;
  h->streamKind = param->streamKind;
  h->format = param->format;
  h->outBufSize = param->outBufSize;
  *handle = h;
  return kPackOk;
}

int32_t TSPACK_Process(TsPackHandle* h, TsPackFrame* f) {
  if (f == nullptr) return kPackErrNull;
  const TsPackPiece whole{f->data, f->dataLen};
  return TSPACK_ProcessPieces(h, f, &whole, 1);
}

int32_t TSPACK_ProcessPieces(TsPackHandle* h, TsPackFrame* f, const TsPackPiece* pieces,
                             uint32_t count) {
  if (h == nullptr || f == nullptr) return kPackErrNull;
  f->outLen = 0;
  if (h->format != 0) return 0;
  if (f->out == nullptr || (pieces == nullptr && count > 0)) return kPackErrNull;
  uint32_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (pieces[i].data == nullptr && pieces[i].len > 0) return kPackErrNull;
    if (pieces[i].len > UINT32_MAX - total) return kPackErrParam;
    total += pieces[i].len;
  }

  const bool video = f->kind == TS_FRAME_VIDEO;
  EsState es{video ? h->videoPid : h->audioPid, video ? h->videoId : h->audioId,
             video ? &h->videoCc : &h->audioCc};
  ByteWriter w(f->out, f->outSize);
  if (video && f->keyFrame) {
    if (w.Left() < kTsPacketSize) return kPackErrOverflow;
    if (!PutPat(w, *h)) return -1;
    if (w.Left() < kTsPacketSize) return kPackErrOverflow;
    if (!PutPmt(w, *h)) return -1;
  }
  if (w.Left() < kTsPacketSize) return kPackErrOverflow;

  Source src{pieces};
  uint32_t left = total;
  bool firstPes = true;
  bool frameStart = true;
  do {
    const uint32_t hdrLen = firstPes ? kFirstPesHeader : kNextPesHeader;
    const uint32_t room = kTsMaxPesSize - hdrLen;
    const uint32_t take = left < room ? left : room;
    const bool full = take == room;
    const bool ends = take == left;
    uint8_t hdr[kFirstPesHeader];
    ByteWriter b(hdr, sizeof hdr);
    b.PutBe24(0x000001);
    b.Put8(es.streamId);
    b.PutBe16(full ? kTsMaxPesSize - 6 : hdrLen + take - 6);
    b.Put8(0x84);  // data_alignment_indicator
    if (firstPes) {
      b.Put8(0x80);
      b.Put8(6);
      pack::PutPesPts(b, f->pts45k);
    } else {
      b.Put8(0x00);
      b.Put8(1);
    }
    b.Put8(ends ? 0xFE : 0xFF);
    if (!PutPesInPackets(w, es, hdr, hdrLen, src, take, frameStart, *f)) {
      return kPackErrOverflow;
    }
    left -= take;
    firstPes = false;
  } while (left > 0);
  f->outLen = static_cast<uint32_t>(w.Pos());
  return kPackOk;
}
