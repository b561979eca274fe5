// Drivers that pack a whole elementary stream the way the stream packing paths call the
// packers (one PSMUX call per pack, one TSPACK call per frame, one RTPPACK call per NAL
// unit). Used by the interop tests and the benchmark.
#pragma once

#include <cstdint>
#include <vector>

#include "venc/pack/pack_test_util.h"
#include "venc/pack/ps_mux.h"
#include "venc/pack/rtp_pack.h"
#include "venc/pack/ts_pack.h"

namespace packtest {

// Where the packers write: one buffer that the calls fill one after another.
struct Out {
  std::vector<uint8_t> buf;
  size_t used = 0;
  explicit Out(size_t size) : buf(size) {}
  uint8_t* Here() { return buf.data() + used; }
  uint32_t Left() const { return static_cast<uint32_t>(buf.size() - used); }
  std::vector<uint8_t> Bytes() const { return {buf.begin(), buf.begin() + used}; }
};

inline constexpr uint32_t kFrame45k = 1800;  // 40 ms at 45 kHz
inline constexpr uint8_t kAudKey[8] = {0, 0, 0, 1, 0x09, 0x10, 0, 0};
inline constexpr uint8_t kAudOther[8] = {0, 0, 0, 1, 0x09, 0x30, 0, 0};

struct PsPacker {
  alignas(8) uint8_t mem[kPsMuxHandleSize];
  PsMuxHandle* h = nullptr;
  PsPacker(uint32_t width, uint32_t height, bool audio, uint32_t audioType = 0x90) {
    PsMuxCreateBlock b{};
    b.size = sizeof mem;
    b.memory = mem;
    PsMuxParam& p = b.param;
    p.streams = audio ? 0x1003 : 0x1001;
    p.muxRate = 0x200000;
    p.maxPesSize = 64000;
    p.videoStreamType = 0x1B;
    p.audioStreamType = audioType;
    p.privStreamType = 0xBD;
    p.descFlags = 0x1F;
    p.privMarks = 1;
    p.videoInfo.year = 2024;
    p.videoInfo.month = 1;
    p.videoInfo.day = 1;
    p.videoInfo.width = width;
    p.videoInfo.height = height;
    p.videoInfo.framePeriod = 3600;
    p.audioInfo = {0x7111, 320, 1, 8000, 8000};
    PSMUX_Create(&b, &h);
  }

  // One call; appends to out. Returns the PSMUX result.
  int32_t Call(Out& out, uint32_t type,
               const uint8_t* d, uint32_t n, uint32_t pts, bool headers, bool psm, bool first,
               bool last, bool lastMark2, uint32_t counter) {
    PsMuxFrame f{};
    f.frameType = type;
    f.headers = headers;
    f.writePsm = psm;
    f.first = first;
    f.last = last;
    f.lastMark2 = lastMark2;
    f.scr45k = f.pts45k = pts;
    f.privValue = counter;
    f.data = d;
    f.dataLen = n;
    f.out = out.Here();
    f.outSize = out.Left();
    f.companyMark = 0x5158;
    f.dateTime = {2024, 1, 1, 12, 0, 0, 0};
    int32_t r = PSMUX_Process(h, &f);
    if (r == kPackOk) out.used += f.outLen;
    return r;
  }

  // A video frame: the access unit delimiter with the headers (and the map on a key
  // frame), then one call per NAL unit.
  int32_t Video(Out& out, const EsFrame& fr,
                uint32_t pts, uint32_t counter) {
    const uint32_t type = fr.key ? PS_FRAME_VIDEO_KEY : PS_FRAME_VIDEO;
    int32_t r = Call(out, type, fr.key ? kAudKey : kAudOther, 8, pts, true, fr.key, true,
                     true, false, counter);
    for (size_t i = 0; r == kPackOk && i < fr.nals.size(); ++i) {
      const Nal& n = fr.nals[i];
      r = Call(out, type, n.data(), static_cast<uint32_t>(n.size()), pts, false, false,
               true, true, i + 1 == fr.nals.size(), counter);
    }
    return r;
  }
  int32_t Audio(Out& out,
                const std::vector<uint8_t>& a, uint32_t pts) {
    return Call(out, PS_FRAME_AUDIO, a.data(), static_cast<uint32_t>(a.size()), pts, true,
                false, true, true, true, 0);
  }
};

struct TsPacker {
  alignas(8) uint8_t mem[kTsPackHandleSize];
  TsPackHandle* h = nullptr;
  std::vector<TsPackPiece> pieces;
  explicit TsPacker(bool audio, uint8_t audioType = 0x90) {
    TsPackParam p{static_cast<uint8_t>(audio ? TS_KIND_VIDEO_AUDIO : TS_KIND_VIDEO), audioType, 0x1B,
                  0, 1 << 20, 0, mem};
    TSPACK_GetMemSize(&p);
    TSPACK_Create(&p, &h);
  }
  // One call on the frame's bytes in one run, or in pieces.
  int32_t Run(Out& out, uint32_t kind, bool key, const uint8_t* d, uint32_t n, uint32_t pts) {
    TsPackFrame f = Frame(out, kind, key, pts);
    f.data = d;
    f.dataLen = n;
    return Done(out, f, TSPACK_Process(h, &f));
  }
  int32_t Pieces(Out& out, uint32_t kind, bool key, const std::vector<TsPackPiece>& in, uint32_t pts) {
    TsPackFrame f = Frame(out, kind, key, pts);
    return Done(out, f, TSPACK_ProcessPieces(h, &f, in.data(), static_cast<uint32_t>(in.size())));
  }
  // The frame's packs handed over as pieces, as the TS path hands them over.
  int32_t Video(Out& out, const EsFrame& fr,
                uint32_t pts, uint32_t /*counter*/ = 0) {
    pieces.clear();
    for (const Nal& n : fr.nals) pieces.push_back({n.data(), static_cast<uint32_t>(n.size())});
    return Pieces(out, TS_FRAME_VIDEO, fr.key, pieces, pts);
  }
  int32_t Audio(Out& out,
                const std::vector<uint8_t>& a, uint32_t pts) {
    return Run(out, TS_FRAME_AUDIO, false, a.data(), static_cast<uint32_t>(a.size()), pts);
  }

 private:
  static TsPackFrame Frame(Out& out, uint32_t kind, bool key, uint32_t pts) {
    TsPackFrame f{};
    f.kind = kind;
    f.keyFrame = key;
    f.pcr45k = f.pts45k = pts;
    f.out = out.Here();
    f.outSize = out.Left();
    return f;
  }
  static int32_t Done(Out& out, const TsPackFrame& f, int32_t r) {
    if (r == kPackOk) out.used += f.outLen;
    return r;
  }
};

struct RtpPacker {
  alignas(8) uint8_t mem[kRtpPackHandleSize];
  RtpPackHandle* h = nullptr;
  RtpPacker(uint32_t maxPacket, uint32_t width, uint32_t height) {
    RtpPackCreateBlock b{};
    b.size = sizeof mem;
    b.memory = mem;
    RtpPackParam& p = b.param;
    p.streams = 0x1003;
    p.videoStreamType = 27;
    p.audioStreamType = 0x90;
    p.maxPacket = maxPacket;
    p.videoSsrc = p.audioSsrc = p.privSsrc = 0x55667788;
    p.videoPt = 96;
    p.audioPt = 8;
    p.extEnable = 1;
    p.padEnable = 1;
    for (int i = 0; i < 16; ++i) p.companyData[4 + i] = static_cast<uint8_t>(i);
    p.videoInfo.year = 2024;
    p.videoInfo.width = width;
    p.videoInfo.height = height;
    p.videoInfo.framePeriod = 3600;
    p.audioInfo = {0x7111, 160, 0, 8000, 64000};
    RTPPACK_Create(&b, &h);
  }
  // Appends the length-prefixed packets of one call to out.
  int32_t Call(Out& out, RtpPackFrame f) {
    f.out = out.Here();
    f.outSize = out.Left();
    f.companyMark = 0x5158;
    f.dateTime = {2024, 1, 1, 12, 0, 0, 0};
    int32_t r = RTPPACK_Process(h, &f);
    if (r == kPackOk) out.used += f.bytes;
    return r;
  }
  // A video frame: every NAL unit but access unit delimiters and SEI, one call each on
  // the unit where it lies, as the path hands over a pack in one piece.
  int32_t Video(Out& out, const EsFrame& fr,
                uint32_t pts, uint32_t counter, uint32_t sinceKey) {
    std::vector<const Nal*> sent;
    for (const Nal& n : fr.nals)
      if (NalType(n) != 9 && NalType(n) != 6) sent.push_back(&n);
    int32_t r = kPackOk;
    for (size_t i = 0; r == kPackOk && i < sent.size(); ++i) {
      RtpPackFrame f{};
      f.kind = fr.key ? RTP_FRAME_VIDEO_KEY : RTP_FRAME_VIDEO;
      f.infoA = i == 0;
      f.frameEnd = i + 1 == sent.size();
      f.first = f.nalEnd = 1;
      f.keyFrame = fr.key;
      f.temporalRef = sinceKey + 1;
      f.timestamp = pts * 2;
      f.info45 = counter;
      f.data = sent[i]->data();
      f.dataLen = static_cast<uint32_t>(sent[i]->size());
      r = Call(out, f);
    }
    return r;
  }
  int32_t Audio(Out& out,
                const std::vector<uint8_t>& a, uint32_t pts) {
    RtpPackFrame f{};
    f.kind = RTP_FRAME_AUDIO;
    f.frameEnd = 1;
    f.first = f.nalEnd = 1;
    f.timestamp = pts * 2;
    f.data = a.data();
    f.dataLen = static_cast<uint32_t>(a.size());
    return Call(out, f);
  }
};

}  // namespace packtest
