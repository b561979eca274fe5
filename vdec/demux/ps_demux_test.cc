/*
 * Checks the demultiplexer against streams made by the project's own PS muxer. Muxer turns frames
 * into stream bytes, a TestRing carries them, and Demux runs PSDEMUX_Process with a Collector that
 * joins the payloads into frames again for comparison. Hand-made units spliced between muxed
 * frames, or written straight into the ring, cover lengths, alignment and errors that the muxer
 * would not produce.
 */
#include "vdec/demux/ps_demux.h"

#include <gtest/gtest.h>

#include <vector>

#include "vdec/demux/demux_test_util.h"
#include "venc/pack/ps_mux.h"

namespace {

using demuxtest::Lcg;
using demuxtest::LogLines;
using demuxtest::TestRing;

// A frame as the muxer was given it and as the demultiplexer gives it back.
struct Frame {
  uint32_t kind;  // PsFrameKind of its first PES
  uint32_t pts45k;
  std::vector<uint8_t> bytes;
  bool operator==(const Frame&) const = default;
};

// Holds the muxer's memory and one output buffer that each piece overwrites, so Add copies the
// bytes out after every call.
struct Muxer {
  alignas(8) uint8_t mem[kPsMuxHandleSize];
  PsMuxHandle* h = nullptr;
  std::vector<uint8_t> out = std::vector<uint8_t>(1 << 20);

  // A small maxPes makes the muxer split a piece over several PES, which produces continuation
  // units.
  explicit Muxer(uint32_t maxPes = 64000) {
    PsMuxCreateBlock b{};
    b.size = sizeof mem;
    b.memory = mem;
    b.param.streams = 0x1003;
    b.param.muxRate = 2097152;
    b.param.maxPesSize = maxPes;
    b.param.videoStreamType = 0x1B;
    b.param.audioStreamType = 0x90;
    b.param.privStreamType = 0xBD;
    b.param.descFlags = 0x1F;
    b.param.privMarks = 1;
    b.param.videoInfo.year = 2024;
    b.param.videoInfo.month = 3;
    b.param.videoInfo.day = 5;
    b.param.videoInfo.width = 704;
    b.param.videoInfo.height = 576;
    b.param.videoInfo.framePeriod = 3600;
    b.param.audioInfo = {0x7111, 320, 1, 8000, 8000};
    EXPECT_EQ(PSMUX_Create(&b, &h), kPackOk);
  }

  // Appends one frame, each of its pieces muxed as the packers do.
  void Add(std::vector<uint8_t>& ps, uint32_t type, uint32_t pts,
           const std::vector<std::vector<uint8_t>>& pieces) {
    // Each piece stands for one NAL unit. Only the first gets the headers, and a map if it opens a
    // key frame; each piece ends a NAL unit, but only the last one carries the mark that ends the
    // frame.
    for (size_t i = 0; i < pieces.size(); ++i) {
      PsMuxFrame f{};
      f.frameType = type;
      f.first = f.headers = i == 0;
      f.writePsm = i == 0 && type == PS_FRAME_VIDEO_KEY;
      f.last = 1;
      f.lastMark2 = i + 1 == pieces.size();
      f.scr45k = f.pts45k = pts;
      // Derived from the time, so a test can tell which pack header a value came from.
      f.privValue = pts / 1800;
      f.data = pieces[i].data();
      f.dataLen = static_cast<uint32_t>(pieces[i].size());
      f.out = out.data();
      f.outSize = static_cast<uint32_t>(out.size());
      f.companyMark = kPrivCompanyMark;
      f.dateTime = {2024, 3, 5, 10, 20, 30, 999};
      ASSERT_EQ(PSMUX_Process(h, &f), kPackOk);
      ps.insert(ps.end(), out.begin(), out.begin() + f.outLen);
    }
  }
};

std::vector<uint8_t> Bytes(Lcg& rng, uint32_t n, uint8_t nalHeader) {
  // The 5 bytes of start code and NAL header are always there, so n below 5 still gives 5. Setting
  // the lowest bit keeps zero bytes out of the rest.
  std::vector<uint8_t> v = {0, 0, 0, 1, nalHeader};
  while (v.size() < n) v.push_back(static_cast<uint8_t>(rng() | 1));  // never a start code
  return v;
}

// Video and audio frames of random sizes; a key frame every 8 frames.
std::vector<Frame> MakeStream(Lcg& rng, int count, std::vector<uint8_t>& ps, Muxer& m) {
  std::vector<Frame> frames;
  for (int i = 0; i < count; ++i) {
    // Times count at 45 kHz: 1800 is 40 ms, the same as the muxer's frame period of 3600 at 90
    // kHz.
    const uint32_t pts = 90000 + 1800 * i;
    std::vector<std::vector<uint8_t>> pieces;
    const bool key = i % 8 == 0;
    if (key) {
      // Parameter sets and then an IDR slice, whose size can exceed the 64000-byte PES limit and
      // so force continuations.
      pieces = {Bytes(rng, 14, 0x67), Bytes(rng, 8, 0x68), Bytes(rng, rng.In(100, 180000), 0x65)};
    } else {
      pieces = {Bytes(rng, rng.In(6, 70000), 0x41)};
    }
    m.Add(ps, key ? PS_FRAME_VIDEO_KEY : PS_FRAME_VIDEO, pts, pieces);
    // The expected frames are listed in the order they are muxed, video before audio, which is the
    // order the Collector must see.
    Frame f{key ? PS_KIND_VIDEO_KEY : PS_KIND_VIDEO, pts, {}};
    for (auto& p : pieces) f.bytes.insert(f.bytes.end(), p.begin(), p.end());
    frames.push_back(std::move(f));
    std::vector<uint8_t> audio(rng.In(1, 640), static_cast<uint8_t>(i));
    m.Add(ps, PS_FRAME_AUDIO, pts, {audio});
    frames.push_back({PS_KIND_AUDIO, pts, audio});
  }
  return frames;
}

// Gathers the demultiplexer's PES payloads back into frames.
struct Collector {
  std::vector<Frame> frames;
  std::vector<PsDemuxFrame> pes;
  bool open = false;
  PsStreamInfo lastInfo{};

  // A PTS opens a frame, later payloads are added to it and the frame end mark closes it. Payload
  // bytes are copied during the call because they lie in the ring and get overwritten; the records
  // kept in pes are good for their plain fields only.
  static int32_t Cb(const PsDemuxFrame* f, void* user) {
    auto* c = static_cast<Collector*>(user);
    c->pes.push_back(*f);
    c->lastInfo = *f->info;
    if (f->bPts) {
      c->frames.push_back({f->kind, f->pts45k, {}});
      c->open = true;
    }
    // A PES without a PTS that arrives after a frame has ended is recorded in pes but joins no
    // frame.
    if (c->open) {
      auto& b = c->frames.back().bytes;
      b.insert(b.end(), f->payload, f->payload + f->len);
    }
    if (f->bFrameEnd) c->open = false;
    return 0;
  }
};

// The state lies in mem and keeps a pointer to c, so an object of this type has to stay where it
// was built.
struct Demux {
  alignas(8) uint8_t mem[sizeof(PsDemuxState)];
  PsDemuxState* h = nullptr;
  Collector c;
  LogLines log;

  Demux() {
    PsDemuxParam p{};
    p.chan = 3;
    p.callback = &Collector::Cb;
    p.user = &c;
    p.log = log.Sink();
    EXPECT_EQ(PSDEMUX_GetMemSize(&p), kDemuxOk);
    p.memSize = sizeof mem;
    p.mem = mem;
    EXPECT_EQ(PSDEMUX_Create(&p, &h), kDemuxOk);
  }
  int32_t Run(TestRing& r) { return PSDEMUX_Process(&r.in, h); }
};

TEST(PsDemux, RoundTripsMuxerFramesThroughARingInArbitraryPieces) {
  // The seeds vary frame sizes, ring size and start offset, yet a failure can be repeated from the
  // seed printed with it.
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    Lcg rng(seed);
    Muxer m;
    std::vector<uint8_t> ps;
    std::vector<Frame> want = MakeStream(rng, 40, ps, m);
    // Ring sizes and start offsets that put units across the ring's end.
    TestRing ring(4 * rng.In(70000, 100000), 65536, 4 * rng.In(0, 60000));
    Demux d;
    // The first seed feeds at most 7 bytes at a time, so headers and start codes arrive in parts
    // and the waiting paths run.
    const uint32_t maxPiece = seed == 1 ? 7 : 50000;
    demuxtest::Pump(ring, ps, [&] { return rng.In(1, maxPiece); }, [&] {
      EXPECT_EQ(d.Run(ring), kDemuxOk);
    });
    ASSERT_EQ(d.c.frames.size(), want.size()) << "seed " << seed;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(d.c.frames[i].kind, want[i].kind) << i;
      EXPECT_EQ(d.c.frames[i].pts45k, want[i].pts45k) << i;
      EXPECT_EQ(d.c.frames[i].bytes, want[i].bytes) << i;
    }
    EXPECT_EQ(ring.Waiting(), 0u);
    EXPECT_TRUE(d.log.lines.empty()) << d.log.lines[0];
    // The map's descriptors arrive with the payloads.
    EXPECT_EQ(d.c.lastInfo.descInfo.valid, 1u);
    EXPECT_EQ(d.c.lastInfo.descInfo.dateTime.millisecond, 999u);
    EXPECT_EQ(d.c.lastInfo.descInfo.video.width, 704u);
    EXPECT_EQ(d.c.lastInfo.videoStreamType, 0x1Bu);
    EXPECT_EQ(d.c.lastInfo.audioStreamType, 0x90u);
    // 1 for video plus 2 for audio; the map lists no private stream.
    EXPECT_EQ(d.c.lastInfo.streamFlags, 3u);
  }
}

TEST(PsDemux, SkipsToTheFirstMapAndKeepsThePackHeadersValue) {
  Lcg rng(9);
  Muxer m;
  std::vector<uint8_t> ps;
  m.Add(ps, PS_FRAME_VIDEO, 1000, {Bytes(rng, 3000, 0x41)});
  m.Add(ps, PS_FRAME_VIDEO, 2800, {Bytes(rng, 3000, 0x41)});
  m.Add(ps, PS_FRAME_VIDEO_KEY, 4600, {Bytes(rng, 14, 0x67), Bytes(rng, 5000, 0x65)});
  m.Add(ps, PS_FRAME_VIDEO, 6400, {Bytes(rng, 3000, 0x41)});
  TestRing ring(1 << 18, 65536);
  ring.Write(ps.data(), ps.size());
  Demux d;
  EXPECT_EQ(d.Run(ring), kDemuxOk);
  // The two frames in front of the map are dropped, since nothing is parsed before the first map.
  ASSERT_EQ(d.c.frames.size(), 2u);
  EXPECT_EQ(d.c.frames[0].kind, PS_KIND_VIDEO_KEY);
  EXPECT_EQ(d.c.frames[0].pts45k, 4600u);
  EXPECT_EQ(d.c.pes[0].scr45k, 4600u);  // from the pack header in front of the map
  EXPECT_EQ(d.c.frames[1].kind, PS_KIND_VIDEO);
  // 6400 / 1800 is 3, the value from the last frame's pack header; the key frame's own was 4600 /
  // 1800 = 2.
  EXPECT_EQ(d.c.lastInfo.descInfo.video.privValue, 6400u / 1800);
}

// A stream whose first frame is a key frame, then one raw unit, then an audio PES.
std::vector<uint8_t> KeyThenRaw(const std::vector<uint8_t>& raw) {
  Lcg rng(5);
  Muxer m;
  std::vector<uint8_t> ps;
  m.Add(ps, PS_FRAME_VIDEO_KEY, 100, {Bytes(rng, 14, 0x67), Bytes(rng, 100, 0x65)});
  ps.insert(ps.end(), raw.begin(), raw.end());
  m.Add(ps, PS_FRAME_AUDIO, 200, {std::vector<uint8_t>(32, 7)});
  return ps;
}

// A video PES of `total` bytes (header included) without a PTS.
std::vector<uint8_t> RawPes(uint32_t total, uint8_t id = 0xE0) {
  std::vector<uint8_t> v(total, 0x11);
  v[0] = 0;
  v[1] = 0;
  v[2] = 1;
  v[3] = id;
  // The length field leaves out the first 6 bytes: a total of 65496 is stored as 65490, or FF D2.
  v[4] = static_cast<uint8_t>((total - 6) >> 8);
  v[5] = static_cast<uint8_t>(total - 6);
  // No alignment bit, so the PES counts as a continuation. Its two optional header bytes of FF set
  // no end mark, and the payload is total - 11 bytes.
  v[6] = 0x80;
  v[7] = 0;
  v[8] = 2;
  v[9] = 0xFF;
  v[10] = 0xFF;
  return v;
}

TEST(PsDemux, PesLengthLimit) {
  // The largest accepted unit and one byte more.
  for (uint32_t total : {65496u, 65497u}) {
    TestRing ring(1 << 18, 65536);
    std::vector<uint8_t> raw = RawPes(total);
    raw.resize((raw.size() + 3) & ~size_t{3}, 0xFF);  // the audio behind stays aligned
    std::vector<uint8_t> ps = KeyThenRaw(raw);
    ring.Write(ps.data(), ps.size());
    Demux d;
    // Lost sync ends a call right after the search, so the audio behind the refused unit needs a
    // further call.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.Run(ring), kDemuxOk);
    bool sawBig = false;
    for (auto& p : d.c.pes) sawBig |= p.len == total - 11;
    EXPECT_EQ(sawBig, total == 65496u) << total;
    EXPECT_EQ(d.log.Has("MAX_PES_PACKET_LEN"), total == 65497u);
    EXPECT_EQ(d.c.pes.back().kind, PS_KIND_AUDIO);  // the audio behind it is still found
  }
}

TEST(PsDemux, NextKindAndEmptyPayload) {
  std::vector<uint8_t> raw = RawPes(12);  // a PES with no payload at all
  // 9 + 3 header bytes use up all 12, which leaves a payload of 0.
  raw[8] = 3;
  TestRing ring(1 << 16, 65536);
  std::vector<uint8_t> ps = KeyThenRaw(raw);
  ring.Write(ps.data(), ps.size());
  Demux d;
  EXPECT_EQ(d.Run(ring), kDemuxOk);
  ASSERT_EQ(d.c.pes.size(), 3u);  // SPS, IDR, audio: the empty PES is passed over
  EXPECT_EQ(d.c.pes[0].nextKind, PS_NEXT_VIDEO);
  EXPECT_EQ(d.c.pes[1].nextKind, PS_NEXT_VIDEO);  // the empty video PES follows
  // Nothing lies behind the audio yet, so the kind of the next unit cannot be told.
  EXPECT_EQ(d.c.pes[2].nextKind, PS_NEXT_UNKNOWN);
  EXPECT_EQ(ring.Waiting(), 0u);

  TestRing ring2(1 << 16, 65536);
  std::vector<uint8_t> ps2 = KeyThenRaw({});
  ring2.Write(ps2.data(), ps2.size());
  Demux d2;
  d2.Run(ring2);
  EXPECT_EQ(d2.c.pes[1].nextKind, PS_NEXT_OTHER);  // the IDR is followed by audio
}

TEST(PsDemux, KeyFramesOnlyPassWhole) {
  Lcg rng(11);
  // With at most 16000 bytes in a PES, the 40000-byte slice needs at least three, and those behind
  // the first pass only because inKeyFrame is set.
  Muxer m(16000);
  std::vector<uint8_t> ps;
  std::vector<uint8_t> idr = Bytes(rng, 40000, 0x65);  // split into several PES
  m.Add(ps, PS_FRAME_VIDEO_KEY, 100, {Bytes(rng, 14, 0x67), Bytes(rng, 8, 0x68), idr});
  m.Add(ps, PS_FRAME_VIDEO, 1900, {Bytes(rng, 20000, 0x41)});
  m.Add(ps, PS_FRAME_AUDIO, 1900, {std::vector<uint8_t>(40, 1)});
  m.Add(ps, PS_FRAME_VIDEO_KEY, 3700, {Bytes(rng, 14, 0x67), Bytes(rng, 8, 0x68), idr});
  TestRing ring(1 << 18, 65536);
  ring.Write(ps.data(), ps.size());
  ring.in.bDecodeIFrameOnly = 1;
  Demux d;
  EXPECT_EQ(d.Run(ring), kDemuxOk);
  // The 20000-byte frame is gone with its continuations, while audio passes although only key
  // frames are asked for.
  ASSERT_EQ(d.c.frames.size(), 3u);
  EXPECT_EQ(d.c.frames[0].kind, PS_KIND_VIDEO_KEY);
  EXPECT_EQ(d.c.frames[0].bytes.size(), 14u + 8 + 40000);
  EXPECT_EQ(d.c.frames[1].kind, PS_KIND_AUDIO);
  EXPECT_EQ(d.c.frames[2].bytes.size(), 14u + 8 + 40000);
}

TEST(PsDemux, UnalignedReadOffsetIsRoundedUp) {
  TestRing ring(4096, 65536);
  std::vector<uint8_t> data(64, 0xEE);
  data[4] = 0;
  data[5] = 0;
  data[6] = 1;
  data[7] = 0xE0;
  ring.Write(data.data(), data.size());
  // The start code lies at offset 4. Steps of 4 from offset 2 would look at 2, 6 and 10 and miss
  // it, so the search has to round up first.
  ring.in.ringRead = 2;
  DemuxRingUpdateAvail(&ring.in);
  Demux d;
  EXPECT_EQ(PSDEMUX_search_start_code(&ring.in, d.h), kDemuxOk);
  EXPECT_EQ(ring.in.ringRead, 4u);
  EXPECT_TRUE(d.log.Has("PSDEMUX_search_start_code_Not_Align,r=2,w=64"));
}

TEST(PsDemux, MapLengthsAreCheckedAgainstTheMap) {
  // A map whose elementary-stream entry claims more descriptor bytes than the map has.
  std::vector<uint8_t> map = {0, 0, 1, 0xBC, 0, 18, 0xE0, 0xFF, 0, 0, 0, 8,
                              0x1B, 0xE0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0};
  TestRing ring(4096, 65536);
  ring.Write(map.data(), map.size());
  Demux d;
  // The map is 18 + 6 = 24 bytes long and its entries must end by 20, in front of the CRC. The
  // entry at 12 claims 200 bytes and would end at 12 + 4 + 200 = 216.
  EXPECT_EQ(d.Run(ring), kDemuxErrData);
  EXPECT_EQ(d.h->psmCount, 0u);
  EXPECT_TRUE(d.log.Has("es_info_len"));
}

TEST(PsDemux, RefusesBadArgumentsAndRings) {
  Demux d;
  TestRing ring(4096, 16);
  EXPECT_EQ(PSDEMUX_Process(&ring.in, nullptr), kDemuxErrNull);
  ring.in.ringWrite = 5000;  // the host's offset outside the ring
  EXPECT_EQ(d.Run(ring), kDemuxErrNull);
  // 4094 is not a multiple of 4, so a word could straddle the ring's end.
  TestRing odd(4094, 16);
  EXPECT_EQ(d.Run(odd), kDemuxErrNull);
  PsDemuxParam p{};
  EXPECT_EQ(PSDEMUX_GetMemSize(nullptr), kDemuxErrNull);
  PsDemuxState* h;
  // Refused for the missing memory and callback, before any size is looked at.
  EXPECT_EQ(PSDEMUX_Create(&p, &h), kDemuxErrNull);
  alignas(8) uint8_t small[16];
  p.mem = small;
  p.memSize = sizeof small;
  p.callback = &Collector::Cb;
  // With memory and callback given, the 16 bytes are too few for the state.
  EXPECT_EQ(PSDEMUX_Create(&p, &h), kDemuxErrMem);
  EXPECT_EQ(PSDEMUX_Reset(nullptr), kDemuxErrNull);
}

TEST(PsDemux, CallbackThatCannotTakeAPayloadGetsItAgain) {
  Lcg rng(3);
  Muxer m;
  std::vector<uint8_t> ps;
  m.Add(ps, PS_FRAME_VIDEO_KEY, 100, {Bytes(rng, 14, 0x67), Bytes(rng, 500, 0x65)});
  TestRing ring(1 << 16, 65536);
  ring.Write(ps.data(), ps.size());
  struct Busy {
    int calls = 0;
    // Refuses the second call only: the parameter set is taken, then the slice is turned down
    // once.
    static int32_t Cb(const PsDemuxFrame*, void* u) { return ++static_cast<Busy*>(u)->calls == 2 ? -1 : 0; }
  } busy;
  alignas(8) uint8_t mem[sizeof(PsDemuxState)];
  PsDemuxParam p{};
  p.callback = &Busy::Cb;
  p.user = &busy;
  p.mem = mem;
  p.memSize = sizeof mem;
  PsDemuxState* h;
  ASSERT_EQ(PSDEMUX_Create(&p, &h), kDemuxOk);
  EXPECT_EQ(PSDEMUX_Process(&ring.in, h), kDemuxOk);
  EXPECT_EQ(busy.calls, 2);
  // The refused PES is still in the ring.
  EXPECT_NE(ring.Waiting(), 0u);
  EXPECT_EQ(PSDEMUX_Process(&ring.in, h), kDemuxOk);
  // One more call is enough: the slice is offered again, but the parameter set taken before is
  // not.
  EXPECT_EQ(busy.calls, 3);
  EXPECT_EQ(ring.Waiting(), 0u);
}

}  // namespace
