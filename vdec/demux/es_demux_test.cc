/*
 * Runs the three elementary-stream demultiplexers over a small input ring and checks what reaches
 * the callback. Real streams from ffmpeg and hand-built ones are written in pieces of varying
 * size, so units get split between runs and can wrap at the ring's end. The callback copies each
 * delivered unit, and the tests compare the joined copies with the source bytes, which shows lost,
 * repeated or wrongly cut data at once. The hand-built streams cover refusals: wrong NAL headers,
 * lengths at the limits, bad trailers and units larger than the ring.
 */
#include "vdec/demux/es_demux.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vdec/demux/demux_test_util.h"
#include "venc/pack/pack_test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;
using demuxtest::TestRing;

// One delivery, copied in full: the callback's bytes lie in the ring and its info in the context,
// and both change as the run goes on.
struct Unit {
  int32_t kind;
  bool auStart;
  Bytes bytes;
  IpcFrameInfo info;
};

struct Sink {
  std::vector<Unit> units;
  // With n > 0 each n-th call returns -1 and stores nothing, so the demultiplexer has to offer
  // that unit again. With 0 the test short-circuits and calls stays 0.
  int refuseEvery = 0;
  int calls = 0;
  static int32_t Cb(const IpcFrame* f, void* u) {
    auto* s = static_cast<Sink*>(u);
    if (s->refuseEvery && ++s->calls % s->refuseEvery == 0) return -1;
    // A unit that wraps at the ring's end comes as two spans; joined in this order they give the
    // contiguous unit.
    Bytes b(f->data.data[0], f->data.data[0] + f->data.len[0]);
    b.insert(b.end(), f->data.data[1], f->data.data[1] + f->data.len[1]);
    s->units.push_back({static_cast<int32_t>(f->kind), f->bAuStart != 0, b, *f->info});
    return 0;
  }
};

// The context starts zeroed and its user pointer refers to this object's own sink, so an Es must
// not be copied or moved once built.
struct Es {
  EsDemuxCtx ctx{};
  Sink sink;
  demuxtest::LogLines log;
  Es() {
    ctx.callback = &Sink::Cb;
    ctx.user = &sink;
    ctx.log = log.Sink();
  }
};

// Pumps data through the ring in pseudo-random steps, calling run on the same context in between.
// The seed fixes the step sizes, so a failure can be repeated.
template <typename Fn>
void Feed(Es& es, TestRing& ring, const Bytes& data, Fn run, uint32_t seed = 1) {
  demuxtest::Lcg rng(seed);
  demuxtest::Pump(ring, data, [&] { return rng.In(1, 5000); }, [&] { run(&es.ctx, &ring.in); }, 255);
}

Bytes Concat(const std::vector<Unit>& units) {
  Bytes v;
  for (const Unit& u : units) v.insert(v.end(), u.bytes.begin(), u.bytes.end());
  return v;
}

// Encodes 20 test frames of 352x288 with the given codec options. A failed ffmpeg run gives an
// empty result, which the callers assert against; the temporary directory is removed in both
// cases.
Bytes Encode(const std::string& args) {
  std::string dir = packtest::TempDir();
  int rc = 0;
  packtest::Sh("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=352x288:rate=25 -frames:v 20 " +
               args + " " + dir + "/es", &rc);
  Bytes es = rc == 0 ? packtest::ReadFile(dir + "/es") : Bytes{};
  packtest::Sh("rm -rf " + dir);
  return es;
}

TEST(EsDemux, H264FromX264IntoAccessUnits) {
  if (!packtest::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  Bytes src = Encode("-c:v libx264 -preset veryfast -g 8 -bf 2 -f h264");
  ASSERT_FALSE(src.empty());
  // Slices and an SPS with nal_ref_idc 2 in front: passed over up to the real SPS.
  Bytes stream = {0, 0, 0, 1, 0x41, 1, 2, 3, 0, 0, 0, 1, 0x47, 4, 5, 6, 7};
  stream.insert(stream.end(), src.begin(), src.end());
  // This delimiter is never delivered itself, since no further start code follows it, so the
  // output can be compared with src alone.
  const Bytes trailer = {0, 0, 0, 1, 0x09, 0x10, 0, 0};  // lets the last unit end
  stream.insert(stream.end(), trailer.begin(), trailer.end());
  for (uint32_t seed : {1u, 2u}) {
    Es es;
    // The second round refuses every third hand-off. The same bytes and counts are expected, so a
    // retry may neither drop a unit nor count its access unit twice.
    es.sink.refuseEvery = seed == 2 ? 3 : 0;
    TestRing ring(200000, 16, 150000);
    Feed(es, ring, stream, H264EsDemux, seed);
    ASSERT_FALSE(es.sink.units.empty());
    EXPECT_EQ(es.sink.units[0].kind, ES_UNIT_SPS);
    EXPECT_EQ(Concat(es.sink.units), src);
    int aus = 0;
    for (const Unit& u : es.sink.units) aus += u.auStart;
    // One access unit per encoded frame: the SPS opens the first one, and the PPS, SEI and IDR
    // slice behind it must not open another.
    EXPECT_EQ(aus, 20);
    EXPECT_EQ(es.sink.units[0].info.width, 352);
    EXPECT_EQ(es.sink.units[0].info.height, 288);
    EXPECT_EQ(es.sink.units.back().info.frameCount, 20u);
  }
}

TEST(EsDemux, H264UnitKindsAndOverlongUnits) {
  EXPECT_EQ(H264EsUnitKind(0x67), ES_UNIT_SPS);
  EXPECT_EQ(H264EsUnitKind(0x27), ES_UNIT_SPS);
  // nal_ref_idc 2: 0x47 & 0x3F is 0x07, not 0x27, so this is not taken for an SPS although its NAL
  // type is 7.
  EXPECT_EQ(H264EsUnitKind(0x47), -1);
  EXPECT_EQ(H264EsUnitKind(0x68), ES_UNIT_PPS);
  EXPECT_EQ(H264EsUnitKind(0x65), ES_UNIT_KEY);
  EXPECT_EQ(H264EsUnitKind(0x41), ES_UNIT_P);
  EXPECT_EQ(H264EsUnitKind(0x01), ES_UNIT_B);
  EXPECT_EQ(H264EsUnitKind(0x09), ES_UNIT_AUD);
  EXPECT_EQ(H264EsUnitKind(0x06), ES_UNIT_SEI);
  EXPECT_EQ(H264EsUnitKind(0x0C), -1);
  // A unit of 0x80001 bytes is refused and the walk waits for the next SPS.
  Bytes s = {0, 0, 0, 1, 0x67, 1, 2, 3};
  // The next start code now lies exactly kEsMaxUnitLen bytes behind this one, the shortest length
  // that is refused.
  s.resize(kEsMaxUnitLen, 0x55);
  // The first PPS ends the overlong unit but is no resync point. The SPS behind it is delivered
  // because the last PPS marks its end; that PPS stays pending, which leaves one unit.
  const Bytes tail = {0, 0, 0, 1, 0x68, 1, 2, 3, 0, 0, 0, 1, 0x67, 9, 9, 9, 0, 0, 0, 1, 0x68, 1, 1, 1};
  s.insert(s.end(), tail.begin(), tail.end());
  Es es;
  TestRing ring(1 << 21, 16);
  ring.Write(s.data(), s.size());
  H264EsDemux(&es.ctx, &ring.in);
  ASSERT_EQ(es.sink.units.size(), 1u);
  EXPECT_EQ(es.sink.units[0].bytes, (Bytes{0, 0, 0, 1, 0x67, 9, 9, 9}));
}

TEST(EsDemux, Mpeg4FramesWithTheirConfiguration) {
  if (!packtest::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  Bytes src = Encode("-c:v mpeg4 -g 6 -bf 1 -f m4v");
  ASSERT_FALSE(src.empty());
  Bytes stream = {0, 0, 1, 0xB6, 0x50, 1, 2, 3};  // a P VOP before any configuration
  stream.insert(stream.end(), src.begin(), src.end());
  // A P VOP (0x40 >> 6 is 1) that closes frame 20 and stays undelivered, having no boundary behind
  // it.
  const Bytes trailer = {0, 0, 1, 0xB6, 0x40, 0, 0, 0};
  stream.insert(stream.end(), trailer.begin(), trailer.end());
  Es es;
  TestRing ring(100000, 16, 99000);
  Feed(es, ring, stream, Mpeg4EsDemux);
  EXPECT_EQ(Concat(es.sink.units), src);
  ASSERT_EQ(es.sink.units.size(), 20u);
  EXPECT_EQ(es.sink.units[0].kind, ES_UNIT_KEY);
  EXPECT_EQ(es.sink.units[0].info.width, 352);
  EXPECT_EQ(es.sink.units[0].info.height, 288);
  int keys = 0, bs = 0;
  for (const Unit& u : es.sink.units) {
    // An I VOP is reported as ES_UNIT_KEY with configuration in front of it and as ES_UNIT_I_VOP
    // without, so both count as key frames.
    keys += u.kind == ES_UNIT_KEY || u.kind == ES_UNIT_I_VOP;
    bs += u.kind == ES_UNIT_B;
  }
  EXPECT_EQ(keys, 4);  // frames 0, 6, 12, 18
  EXPECT_GT(bs, 0);
  // The clock stands at 0 for the first frame and gains 1,500 ticks with each later one: 19 * 1500
  // / 45 = 633 ms, whatever rate the source was encoded at.
  EXPECT_EQ(es.sink.units[19].info.timeMs, 19u * 1500 / 45);
}

// A part: boundary, header text, 7 length digits, CR LF, the picture, CR LF "--MO".
Bytes Part(const Bytes& jpeg, const char* digits = nullptr, bool goodTrailer = true) {
  std::string head = "--MOBO\r\nContent-Type: image/jpeg\r\n";
  // The padding puts the digits at the fixed offset: 62 + 5 for "Len: " is 67, filled up to 69; 7
  // digits and CR LF then end at 78, where the picture must begin.
  head.resize(62, ' ');
  head += "Len: ";
  head.resize(69, ' ');
  char d[8];
  std::snprintf(d, sizeof d, "%07u", static_cast<unsigned>(jpeg.size()));
  // Given digits replace the true length while the picture stays as it is, so a header can lie
  // about its size.
  head += digits ? digits : d;
  head += "\r\n";
  Bytes v(head.begin(), head.end());
  v.insert(v.end(), jpeg.begin(), jpeg.end());
  const Bytes trailer = goodTrailer ? Bytes{0x0D, 0x0A, 0x2D, 0x2D, 0x4D, 0x4F} : Bytes{7, 7, 7, 7, 7, 7};
  v.insert(v.end(), trailer.begin(), trailer.end());
  return v;
}

// A JPEG just complete enough for the size probe: an APP0 segment, then a SOF0 with height 120
// before width 160, filled up to len. Another fourth byte breaks the FF D8 FF E0 start that a part
// needs.
Bytes FakeJpeg(uint32_t len, uint8_t fourth = 0xE0) {
  Bytes v = {0xFF, 0xD8, 0xFF, fourth, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0,
             0xFF, 0xC0, 0, 17, 8, 0, 120, 0, 160, 3};
  v.resize(len, 0x33);
  return v;
}

TEST(EsDemux, MjpegParts) {
  Bytes s = Part(FakeJpeg(2180));          // below the minimum length
  Bytes p = Part(FakeJpeg(2181));
  s.insert(s.end(), p.begin(), p.end());
  p = Part(FakeJpeg(3000, 0xDB));          // a picture that does not begin FF D8 FF E0
  s.insert(s.end(), p.begin(), p.end());
  p = Part(FakeJpeg(4000), nullptr, false);  // a trailer that is neither CR LF -- nor zeros
  s.insert(s.end(), p.begin(), p.end());
  p = Part(FakeJpeg(5000));
  s.insert(s.end(), p.begin(), p.end());
  s.resize(s.size() + 100, 0);
  Es es;
  TestRing ring(8192, 16, 7000);
  Feed(es, ring, s, MjpegEsDemux);
  ASSERT_EQ(es.sink.units.size(), 2u);
  EXPECT_EQ(es.sink.units[0].bytes, FakeJpeg(2181));
  EXPECT_EQ(es.sink.units[1].bytes, FakeJpeg(5000));
  EXPECT_EQ(es.sink.units[0].info.width, 160);
  EXPECT_EQ(es.sink.units[0].info.height, 120);
  // Only the 4,000-byte part reaches the trailer check and fails it. The search goes on from its
  // picture, so the part behind it is still found.
  EXPECT_TRUE(es.log.Has("Mjpeg unpack is not ok!!"));
  // A digit whose low four bits exceed 9 counts as 0: "00021:1" reads 2101, refused.
  Es es2;
  TestRing ring2(8192, 16);
  // ':' is 0x3A, whose low four bits are 10. Carried into the sum it would give 2201, a permitted
  // length with zeros where the trailer is expected; counted as 0 it gives 2101, below 2181.
  Bytes bad = Part(FakeJpeg(2181), "00021:1");
  bad.resize(bad.size() + 100, 0);
  ring2.Write(bad.data(), bad.size());
  MjpegEsDemux(&es2.ctx, &ring2.in);
  EXPECT_TRUE(es2.sink.units.empty());
}

}  // namespace

namespace {

// Units and pictures that cannot fit the ring are passed over instead of waiting for ever.
TEST(EsDemux, UnitsLargerThanTheRingDoNotStall) {
  Bytes s = {0, 0, 0, 1, 0x67, 1, 2, 3};
  s.resize(10000, 0x55);  // an SPS unit of 10,000 bytes in a 4,096-byte ring
  const Bytes tail = {0, 0, 0, 1, 0x67, 9, 9, 9, 0, 0, 0, 1, 0x68, 1, 1, 1, 0, 0, 0, 1, 0x09, 0, 0, 0};
  // Each round brings three units, so the four asked for below show that the walk kept going
  // beyond the first round after its resync.
  for (int i = 0; i < 3; ++i) s.insert(s.end(), tail.begin(), tail.end());
  s.resize(s.size() + 300, 0);
  Es es;
  TestRing ring(4096, 16);
  Feed(es, ring, s, H264EsDemux);
  ASSERT_GE(es.sink.units.size(), 4u);
  EXPECT_EQ(es.sink.units[0].bytes, (Bytes{0, 0, 0, 1, 0x67, 9, 9, 9}));

  // 5,000 is not below 4096 - 78 = 4018, so this part is passed over at its header; the 2,500-byte
  // one fits.
  Bytes m = Part(FakeJpeg(5000));
  Bytes ok = Part(FakeJpeg(2500));
  m.insert(m.end(), ok.begin(), ok.end());
  m.resize(m.size() + 100, 0);
  Es es2;
  TestRing ring2(4096, 16);
  Feed(es2, ring2, m, MjpegEsDemux);
  ASSERT_EQ(es2.sink.units.size(), 1u);
  EXPECT_EQ(es2.sink.units[0].bytes.size(), 2500u);
}

}  // namespace
