/*
 * Wraps one piece of a frame into program stream bytes. PSMUX_Create builds the descriptors that
 * stay the same and stores them in the handle; PSMUX_Process resets the handle's piece fields,
 * writes the headers the frame asks for and lets PutPesPackets use up bytesLeft. The ByteWriter
 * carries the output position through these steps, and running out of space ends the call with
 * kPackErrOverflow. Because the handle holds the state of the piece being split, one handle can
 * serve one call at a time.
 */
#include "venc/pack/ps_mux.h"

#include <cstring>
#include <new>

#include "venc/pack/byte_io.h"
#include "venc/pack/crc32.h"
#include "venc/pack/mpeg_time.h"

namespace {

using pack::BitWriter;
using pack::ByteWriter;

constexpr uint8_t kVideoId = 0xE0;
constexpr uint8_t kAudioId = 0xC0;
constexpr uint8_t kPrivId = 0xBD;
constexpr uint32_t kPesFixed = 9;     // start code, id, length, two flag bytes, header length
constexpr uint32_t kMinStuffing = 2;  // every PES header ends in at least two stuffing bytes
constexpr uint32_t kPtsSize = 5;
// Smallest maxPesSize that still carries payload behind the largest header.
constexpr uint32_t kMinPesSize = 32;

// The added 1 keeps the field from being 0, which MPEG-2 forbids. A muxRate of 2097152 gives
// 41944.
uint32_t RateField(uint32_t muxRate) { return muxRate / 50 + 1; }

// Writes 4 + 10 + 6 = 20 bytes. The values shifted below still carry higher bits, so this counts
// on BitWriter::Put taking the low bits of the given width.
void PutPackHeader(ByteWriter& w, const PsMuxHandle& h, uint32_t scr45k, bool privValueTail,
                   uint32_t privValue) {
  w.PutBe32(0x000001BA);
  const uint64_t scr = pack::Clock90k(scr45k);
  {
    BitWriter b(w);
    b.Put(2, 1);  // '01': MPEG-2
    b.Put(3, scr >> 30);
    b.Put(1, 1);
    b.Put(15, scr >> 15);
    b.Put(1, 1);
    b.Put(15, scr);
    b.Put(1, 1);
    b.Put(9, 0);  // SCR extension
    b.Put(1, 1);
    b.Put(22, RateField(h.muxRate));
    b.Put(2, 3);
    b.Put(5, 0x1F);
    b.Put(3, 6);  // pack_stuffing_length
  }
  // The fields above add up to 80 bits, so byte writes can resume here. These two bytes and the
  // four after them make up the pack_stuffing_length of 6, which is why a private value can sit in
  // the last four without upsetting a standard reader.
  w.Fill(0xFF, 2);
  if (privValueTail) {
    w.PutBe32(privValue);
  } else {
    w.Fill(0xFF, 4);
  }
}

void PutSystemHeader(ByteWriter& w, const PsMuxHandle& h) {
  w.PutBe32(0x000001BB);
  // The length leaves out the start code and itself: 3 rate bytes, 3 bound bytes and 12 table
  // bytes make 18. A longer table needs a larger kPsSystemHeaderSize.
  w.PutBe16(kPsSystemHeaderSize - 6);
  {
    BitWriter b(w);
    b.Put(1, 1);
    b.Put(22, RateField(h.muxRate));
    b.Put(1, 1);
  }
  w.Put8(0x04);  // audio_bound 1, fixed 0, CSPS 0
  w.Put8(0xE1);  // both lock flags, marker, video_bound 1
  w.Put8(0x7F);
  static constexpr uint8_t kEntries[] = {0xE0, 0xE0, 0x80, 0xC0, 0xC0, 0x08,
                                         0xBD, 0xE0, 0x80, 0xBF, 0xE0, 0x80};
  w.PutBytes(kEntries, sizeof kEntries);
}

// PutPsm uses this both for the map's total size and for the length field of the video entry, so
// the conditions here must match those under which it copies the descriptors.
uint32_t VideoEsInfoLength(const PsMuxHandle& h) {
  uint32_t n = 0;
  if (h.descFlags & PS_DESC_VIDEO_INFO) n += kDescVideoInfoSize;
  if (h.forceDesc44 || (h.descFlags & PS_DESC_44)) n += kDesc44Size;
  if (h.descFlags & PS_DESC_AVC_TIMING) n += kDescAvcTimingSize;
  return n;
}

void PutPsm(ByteWriter& w, PsMuxHandle& h, const PsMuxFrame& f) {
  const uint32_t infoLen = ((h.descFlags & PS_DESC_DATE_TIME) ? kDescDateTimeSize : 0) +
                           ((h.descFlags & PS_DESC_COMPANY) ? kDescCompanySize : 0);
  const bool audioDesc = (h.descFlags & PS_DESC_AUDIO_INFO) != 0;
  uint32_t esLen = 0;
  if (h.streams & PS_STREAM_VIDEO) esLen += 4 + VideoEsInfoLength(h);
  if (h.streams & PS_STREAM_AUDIO) esLen += 4 + (audioDesc ? kDescAudioInfoSize : 0);
  if (h.streams & PS_STREAM_PRIVATE) esLen += 4;
  // With video and audio and descFlags 0x1F, infoLen is 16 + 20 = 36 and esLen is 4 + 28 + 4 + 12
  // = 48, so the map takes 100 bytes.
  const uint32_t total = 6 + 2 + 2 + infoLen + 2 + esLen + 4;
  // Tested before the first byte goes out, so a map that does not fit leaves psmVersion unchanged
  // and the Take calls below have their space.
  if (!w.Fits(total)) {
    w.Take(total);  // marks the writer failed
    return;
  }
  uint8_t* start = w.Here();
  w.PutBe32(0x000001BC);
  w.PutBe16(total - 6);
  w.Put8(0xE0 | (h.psmVersion & 0x1F));
  ++h.psmVersion;
  w.Put8(0xFF);
  w.PutBe16(infoLen);
  if (h.descFlags & PS_DESC_DATE_TIME) {
    // This descriptor is built anew for each map because its time comes from the frame; the others
    // are copied from the handle.
    WriteDescDateTime(w.Take(kDescDateTimeSize), f.dateTime, h.dateExtra,
                      static_cast<uint16_t>(f.companyMark), static_cast<uint8_t>(f.dateByte));
  }
  if (h.descFlags & PS_DESC_COMPANY) w.PutBytes(h.desc41, sizeof h.desc41);
  w.PutBe16(esLen);
  if (h.streams & PS_STREAM_VIDEO) {
    w.Put8(h.videoStreamType);
    w.Put8(h.videoId);
    w.PutBe16(VideoEsInfoLength(h));
    if (h.descFlags & PS_DESC_VIDEO_INFO) w.PutBytes(h.desc42, sizeof h.desc42);
    if (h.forceDesc44 || (h.descFlags & PS_DESC_44)) w.PutBytes(h.desc44, sizeof h.desc44);
    if (h.descFlags & PS_DESC_AVC_TIMING) w.PutBytes(h.desc2A, sizeof h.desc2A);
  }
  if (h.streams & PS_STREAM_AUDIO) {
    w.Put8(h.audioStreamType);
    w.Put8(h.audioId);
    w.PutBe16(audioDesc ? kDescAudioInfoSize : 0);
    if (audioDesc) w.PutBytes(h.desc43, sizeof h.desc43);
  }
  if (h.streams & PS_STREAM_PRIVATE) {
    w.Put8(h.privStreamType);
    w.Put8(h.privId);
    w.PutBe16(0);
  }
  // The CRC covers the map from its start code up to this field, so it has to be written last.
  w.PutBe32(Crc32Mpeg2(start, total - 4));
}

// Writes the PES packets of the piece; false when the output is full.
bool PutPesPackets(ByteWriter& w, PsMuxHandle& h, const PsMuxFrame& f) {
  const uint8_t* src = f.data;
  bool firstPes = true;
  // An empty piece skips the loop and yields no PES packet.
  while (h.bytesLeft > 0) {
    const uint32_t ptsLen = h.ptsPending ? kPtsSize : 0;
    // g is the size of a single PES holding the whole remainder with the least stuffing.
    const uint32_t g = h.bytesLeft + kPesFixed + kMinStuffing + ptsLen;
    uint32_t stuffing;
    uint8_t mark = (firstPes && f.first) ? 0xFD : 0xFF;
    if (g > h.maxPesSize) {
      // A full packet is exactly maxPesSize long, which Create made a multiple of 4. With 64000
      // the payload is 63984 bytes beside a PTS and 63989 without one.
      h.pesPayloadLen = h.maxPesSize - ptsLen - kPesFixed - kMinStuffing;
      stuffing = kMinStuffing;
    } else {
      h.pesPayloadLen = h.bytesLeft;
      // Rounds the packet up to a multiple of 4 without going below two stuffing bytes. Ten bytes
      // with a PTS give g = 26, so stuffing is 4 and the packet has 28 bytes.
      stuffing = (g % 4 == 0) ? kMinStuffing : 6 - g % 4;
      // This branch takes the whole remainder, so the end marks land on the last PES of the piece.
      if (f.last) {
        mark &= ~0x01;
        if (f.lastMark2) mark &= ~0x04;
      }
    }
    if (!w.Fits(kPesFixed + ptsLen + stuffing + h.pesPayloadLen)) return false;
    w.PutBe24(0x000001);
    w.Put8(h.streamId);
    // The 3 counts the two flag bytes and the header length byte. The largest PES gives 65490,
    // which fits the 16-bit field.
    w.PutBe16(ptsLen + stuffing + h.pesPayloadLen + 3);
    w.Put8(0x80 | (f.scrambling & 3) << 4 | (f.frameType != 0 ? 0x08 : 0) |
           (firstPes && f.first ? 0x04 : 0));
    w.Put8(ptsLen ? 0x80 : 0x00);
    w.Put8(ptsLen + stuffing);
    if (ptsLen) pack::PutPesPts(w, f.pts45k);
    if (h.privMarks) {
      w.Fill(0xFF, stuffing - 1);
      w.Put8(mark);
    } else {
      w.Fill(0xFF, stuffing);
    }
    w.PutBytes(src, h.pesPayloadLen);
    src += h.pesPayloadLen;
    h.bytesLeft -= h.pesPayloadLen;
    // The PTS belongs to the first PES of the piece; later ones use its five bytes for payload.
    h.ptsPending = 0;
    firstPes = false;
  }
  return w.Ok();
}

}  // namespace

int32_t PSMUX_GetMemSize(uint32_t* size) {
  if (size == nullptr) return kPackErrNull;
  *size = kPsMuxHandleSize;
  return kPackOk;
}

int32_t PSMUX_Create(PsMuxCreateBlock* block, PsMuxHandle** handle) {
  if (block == nullptr || block->memory == nullptr || handle == nullptr) return kPackErrNull;
  if (block->size < kPsMuxHandleSize) return kPackErrParam;
  PsMuxParam& p = block->param;
  // The result is stored back into the caller's block: 64001 becomes 64000 and 70000 becomes
  // 65496.
  p.maxPesSize = p.maxPesSize < kPsMaxPesSize + 1 ? p.maxPesSize & ~3u : kPsMaxPesSize;
  if (p.maxPesSize < kMinPesSize) return kPackErrParam;

  // The handle lives in the caller's memory, which must be suitably aligned and outlast it.
  auto* h = new (block->memory) PsMuxHandle{};
  h->videoId = kVideoId;
  h->audioId = kAudioId;
  h->privId = kPrivId;
  h->psmVersion = 0;
  h->streams = p.streams;
  h->muxRate = p.muxRate;
  h->maxPesSize = p.maxPesSize;
  h->dateExtra = p.dateExtra;
  h->forceDesc44 = p.videoInfo.desc44;
  h->descFlags = p.descFlags;
  h->extraPackHeader = p.extraPackHeader;
  h->privMarks = p.privMarks;
  h->systemHeader = p.systemHeader;
  h->videoStreamType = p.videoStreamType;
  h->audioStreamType = p.audioStreamType;
  h->privStreamType = p.privStreamType;
  WriteDescCompanyInfo(h->desc41, p.companyData + 4);
  WriteDescVideoInfo(h->desc42, p.videoInfo);
  WriteDesc43(h->desc43, p.audioInfo);
  WriteDesc44(h->desc44, p.videoInfo);
  WriteDescAvcTiming(h->desc2A, p.videoInfo.framePeriod, p.videoInfo.width,
                     p.videoInfo.height);
  *handle = h;
  return kPackOk;
}

int32_t PSMUX_Process(PsMuxHandle* h, PsMuxFrame* f) {
  if (h == nullptr || f == nullptr) return kPackErrNull;
  if (f->frameType > PS_FRAME_PRIVATE) return kPackErrType;
  if (f->out == nullptr || (f->data == nullptr && f->dataLen > 0)) return kPackErrNull;

  const bool video = f->frameType <= PS_FRAME_VIDEO_KEY;
  h->streamId = video ? h->videoId : (f->frameType == PS_FRAME_AUDIO ? h->audioId : h->privId);
  h->pieceLen = f->dataLen;
  h->bytesLeft = f->dataLen;
  // A piece that does not enter the header branch below therefore carries no PTS.
  h->ptsPending = 0;

  ByteWriter w(f->out, f->outSize);
  if (f->headers && f->first) {
    // Audio and private pieces, and video of type 0, get this pack header just when a map is to
    // follow.
    if (f->writePsm || (video && f->frameType != PS_FRAME_VIDEO_0)) {
      PutPackHeader(w, *h, f->scr45k, !h->systemHeader || h->privMarks, f->privValue);
      if (h->systemHeader && f->writePsm) PutSystemHeader(w, *h);
      // A header that fills the output to the last byte is refused too, as no room is left for a
      // PES.
      if (!w.Ok() || w.Left() == 0) return kPackErrOverflow;
    }
    // This is separate from the branch above, so an audio piece with writePsm set gets two pack
    // headers in a row.
    if (h->extraPackHeader && f->frameType != PS_FRAME_VIDEO &&
        f->frameType != PS_FRAME_VIDEO_KEY) {
      PutPackHeader(w, *h, f->scr45k, true, f->privValue);
      if (!w.Ok() || w.Left() == 0) return kPackErrOverflow;
    }
    if (f->writePsm) {
      PutPsm(w, *h, *f);
      if (!w.Ok() || w.Left() == 0) return kPackErrOverflow;
    }
    h->ptsPending = 1;
  }
  if (!PutPesPackets(w, *h, *f)) return kPackErrOverflow;
  f->outLen = static_cast<uint32_t>(w.Pos());
  return kPackOk;
}
