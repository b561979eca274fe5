// The stream header parsers: H.264 SPS (with VUI timing), MPEG-4 VOL and JPEG SOF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vdec/demux/h264_sps.h"
#include "vdec/demux/jpeg_size.h"
#include "vdec/demux/mpeg4_vol.h"
#include "venc/pack/byte_io.h"
#include "venc/pack/pack_test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Fields most significant bit first, with Exp-Golomb codes.
struct Bits {
  // The members are initialised in this order and build on each other: the byte writer needs the
  // buffer, the bit writer the byte writer. They must not be rearranged.
  Bytes buf = Bytes(512);
  pack::ByteWriter w{buf.data(), buf.size()};
  pack::BitWriter b{w};
  uint32_t n = 0;
  void Put(uint32_t bits, uint32_t v) {
    b.Put(bits, v);
    n += bits;
  }
  // Unsigned Exp-Golomb: v + 1 in binary with as many zeros in front as it has bits behind its
  // leading one. For v = 4 that is 5 = 101, so len is 2 and 00101 is written; v = 0 gives the
  // single bit 1.
  void Ue(uint32_t v) {
    uint32_t len = 0;
    while ((v + 1) >> (len + 1)) ++len;
    Put(len, 0);
    Put(len + 1, v + 1);
  }
  // Signed values alternate by magnitude: 1, -1, 2 and -3 become the codes 1, 2, 3 and 6, and 0
  // stays 0.
  void Se(int32_t v) { Ue(v > 0 ? 2 * v - 1 : -2 * v); }
  Bytes Done() {
    Put(1, 1);  // rbsp stop bit
    // Flushed before the position is read, so that a last byte only partly filled is counted too.
    b.Flush();
    return Bytes(buf.begin(), buf.begin() + w.Pos());
  }
};

// Start code, NAL header 0x67, and the RBSP with emulation prevention inserted.
Bytes SpsNal(const Bytes& rbsp, uint32_t* inserted = nullptr) {
  Bytes v = {0, 0, 0, 1, 0x67};
  uint32_t zeros = 0, ins = 0;
  for (uint8_t c : rbsp) {
    // After two zeros a byte of 0 to 3 could be read as a start code or as an escape, so a 03 goes
    // in front: 00 00 01 becomes 00 00 03 01. The byte itself then starts a new zero count.
    if (zeros >= 2 && c <= 3) {
      v.push_back(3);
      zeros = 0;
      ++ins;
    }
    v.push_back(c);
    zeros = c == 0 ? zeros + 1 : 0;
  }
  if (inserted) *inserted = ins;
  return v;
}

// The defaults describe a 1080-line Main profile picture at 25 frames: 120 * 16 = 1920, 68 * 16 =
// 1088 less a crop of 4 * 2 = 8, and 50 / (2 * 1) = 25. A test changes only the field it is about.
struct SpsFields {
  uint32_t profile = 77, chroma = 1, pocType = 0, refFrames = 1;
  uint32_t widthMbs = 120, heightUnits = 68, frameMbsOnly = 1;
  uint32_t crop = 1, cropBottom = 4;
  bool timing = true;
  uint32_t unitsInTick = 1, timeScale = 50;
};

// Writes the fields in the order in which AVCDEC_interpret_sps reads them, so a change to one side
// needs the same change on the other. The VUI takes the longer branches in front of the timing,
// which makes a wrongly skipped width show up as a wrong rate.
Bytes MakeSps(const SpsFields& f) {
  Bits b;
  b.Put(8, f.profile);
  b.Put(8, 0);
  b.Put(8, 40);
  b.Ue(0);
  // Of the profiles used here only 100 has these extra fields.
  if (f.profile == 100) {
    b.Ue(f.chroma);
    b.Ue(0);
    b.Ue(0);
    b.Put(1, 0);
    b.Put(1, 1);  // scaling matrices present: one 4x4 list given
    b.Put(1, 1);
    // The first delta of 8 raises the start value 8 to 16 and the zeros keep it there. As the
    // value never becomes 0, all 16 deltas are read.
    for (int i = 0; i < 16; ++i) b.Se(i == 0 ? 8 : 0);
    for (int i = 1; i < 8; ++i) b.Put(1, 0);
  }
  b.Ue(0);
  b.Ue(f.pocType);
  if (f.pocType == 0) b.Ue(2);
  // Type 1 carries a flag, two signed offsets and a cycle count of 2 with as many offsets, which
  // runs the parser's skip loop.
  if (f.pocType == 1) {
    b.Put(1, 0);
    b.Se(-1);
    b.Se(2);
    b.Ue(2);
    b.Se(3);
    b.Se(-3);
  }
  b.Ue(f.refFrames);
  b.Put(1, 0);
  b.Ue(f.widthMbs - 1);
  b.Ue(f.heightUnits - 1);
  b.Put(1, f.frameMbsOnly);
  if (!f.frameMbsOnly) b.Put(1, 0);
  b.Put(1, 1);
  b.Put(1, f.crop);
  if (f.crop) {
    // Left, right and top are 0; only the bottom offset varies, in crop units and not in lines.
    b.Ue(0);
    b.Ue(0);
    b.Ue(0);
    b.Ue(f.cropBottom);
  }
  b.Put(1, 1);  // VUI
  b.Put(1, 1);  // aspect ratio: extended
  b.Put(8, 255);
  b.Put(16, 1);
  b.Put(16, 1);
  b.Put(1, 0);
  b.Put(1, 1);  // video signal type with colour description
  b.Put(4, 5 << 1);
  b.Put(1, 1);
  b.Put(24, 0x010101);
  b.Put(1, 0);
  b.Put(1, f.timing);
  if (f.timing) {
    // Each 32-bit timing value goes out high half first. Small values leave long runs of zeros,
    // which is what brings emulation prevention into play.
    b.Put(16, f.unitsInTick >> 16);
    b.Put(16, f.unitsInTick & 0xFFFF);
    b.Put(16, f.timeScale >> 16);
    b.Put(16, f.timeScale & 0xFFFF);
    b.Put(1, 1);
  }
  return b.Done();
}

int32_t Parse(const Bytes& nal, PicInfo* pic) {
  return H264_ParseSps(nal.data(), static_cast<uint32_t>(nal.size()), pic);
}

TEST(H264Sps, MainProfile1080WithEmulationPrevention) {
  uint32_t inserted = 0;
  Bytes nal = SpsNal(MakeSps({}), &inserted);
  ASSERT_GT(inserted, 0u);  // the timing words hold long zero runs
  PicInfo pic{};
  ASSERT_EQ(Parse(nal, &pic), 1);
  EXPECT_EQ(pic.width, 1920);
  // The coded height is expected, not 1080: the crop is reported separately in cropBottom.
  EXPECT_EQ(pic.height, 1088);
  EXPECT_EQ(pic.bCrop, 1);
  EXPECT_EQ(pic.cropBottom, 8);
  EXPECT_EQ(pic.bInterlaced, 0);
  EXPECT_EQ(pic.refFrames, 1);
  EXPECT_EQ(pic.bFlag, 1);
  EXPECT_FLOAT_EQ(pic.rate, 25.0f);
  // A 3-byte start code and a following NAL unit in the same buffer.
  Bytes three(nal.begin() + 1, nal.end());
  // Dropping the first zero leaves the 00 00 01 form. The PPS start code appended here must end
  // the payload copy, though len covers both units.
  three.insert(three.end(), {0, 0, 0, 1, 0x68, 0xCE});
  PicInfo pic3{};
  ASSERT_EQ(Parse(three, &pic3), 1);
  EXPECT_EQ(pic3.height, 1088);
}

TEST(H264Sps, Cases) {
  struct Case {
    const char* name;
    SpsFields f;
    int32_t result;
    uint16_t width, height, cropBottom;
    float rate;
  };
  SpsFields interlaced;
  // 34 units of two macroblock rows and a crop of 2 * 4 lines give the same 1088 and 8 as the
  // progressive defaults.
  interlaced.frameMbsOnly = 0;
  interlaced.heightUnits = 34;
  interlaced.cropBottom = 2;
  SpsFields high;
  high.profile = 100;
  high.pocType = 1;
  high.refFrames = 4;
  SpsFields high422 = high;
  // Only chroma format 1 (4:2:0) is accepted; all else equals the accepted High profile case.
  high422.chroma = 2;
  SpsFields noTick;
  noTick.unitsInTick = 0;
  SpsFields timing1000;
  // 50000 / (2 * 1000) is again 25, so only the ratio of the two values matters.
  timing1000.unitsInTick = 1000;
  timing1000.timeScale = 50000;
  SpsFields noTiming;
  noTiming.timing = false;
  SpsFields badProfile;
  badProfile.profile = 99;
  SpsFields tooManyRefs;
  tooManyRefs.refFrames = 17;
  SpsFields cropAll;
  // 544 * 2 = 1088 would crop the whole height. One unit less would leave two lines and pass.
  cropAll.cropBottom = 544;
  SpsFields huge;
  // 5000 * 16 = 80000 does not fit the 16-bit width.
  huge.widthMbs = 5000;
  const Case cases[] = {
      {"interlaced", interlaced, 1, 1920, 1088, 8, 25.0f},
      {"high profile, poc type 1, scaling list", high, 1, 1920, 1088, 8, 25.0f},
      {"high profile 4:2:2", high422, 0, 0, 0, 0, 0},
      {"num_units_in_tick 0", noTick, 1, 1920, 1088, 8, 25.0f},
      {"1000 / 50000", timing1000, 1, 1920, 1088, 8, 25.0f},
      {"no timing", noTiming, 1, 1920, 1088, 8, 0.0f},
      {"profile 99", badProfile, 0, 0, 0, 0, 0},
      {"17 reference frames", tooManyRefs, 0, 0, 0, 0, 0},
      {"cropped away", cropAll, 0, 0, 0, 0, 0},
      {"wider than 16 bits", huge, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    PicInfo pic{};
    ASSERT_EQ(Parse(SpsNal(MakeSps(c.f)), &pic), c.result) << c.name;
    if (c.result != 1) continue;
    EXPECT_EQ(pic.width, c.width) << c.name;
    EXPECT_EQ(pic.height, c.height) << c.name;
    EXPECT_EQ(pic.cropBottom, c.cropBottom) << c.name;
    EXPECT_FLOAT_EQ(pic.rate, c.rate) << c.name;
  }
  // Cut short anywhere: refused or parsed, never read past the buffer (ASan watches).
  Bytes nal = SpsNal(MakeSps(high));
  // The High profile SPS is used since it has the most optional fields to be cut in. Each prefix
  // gets a vector of its own, so its end is also the end of the allocation; the result does not
  // matter.
  for (size_t n = 0; n < nal.size(); ++n) {
    PicInfo pic{};
    Bytes cut(nal.begin(), nal.begin() + n);
    Parse(cut, &pic);
  }
}

TEST(H264Sps, FromX264) {
  if (!packtest::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  std::string dir = packtest::TempDir();
  int rc = 0;
  packtest::Sh("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v 1 "
               "-c:v libx264 -preset ultrafast -f h264 " + dir + "/a.h264", &rc);
  ASSERT_EQ(rc, 0);
  Bytes es = packtest::ReadFile(dir + "/a.h264");
  packtest::Sh("rm -rf " + dir);
  size_t at = 0;
  // Looks for the first 4-byte start code with NAL type 7, since other units may come first. If
  // there is none, the parse below is refused and the test fails.
  while (at + 5 < es.size() && !(es[at] == 0 && es[at + 1] == 0 && es[at + 2] == 0 &&
                                 es[at + 3] == 1 && (es[at + 4] & 0x1F) == 7)) {
    ++at;
  }
  PicInfo pic{};
  // Everything to the end of the file is passed; the parser has to stop at the start code behind
  // the SPS by itself.
  ASSERT_EQ(H264_ParseSps(es.data() + at, static_cast<uint32_t>(es.size() - at), &pic), 1);
  EXPECT_EQ(pic.width, 1920);
  EXPECT_EQ(pic.height, 1088);
  EXPECT_EQ(pic.cropBottom, 8);
  EXPECT_FLOAT_EQ(pic.rate, 30.0f);
}

// Builds a VOL behind sequence and visual object start codes, which the parser has to pass. The
// parameters choose the cases: without control the optional block with low_delay and the VBV
// values is left out, and a shape other than 0 is not rectangular.
Bytes MakeVol(uint32_t w, uint32_t h, bool control = true, uint32_t shape = 0) {
  Bits b;
  b.Put(32, 0x00000120);
  b.Put(1, 0);
  b.Put(8, 1);
  b.Put(1, 1);  // object layer identifier
  b.Put(4, 2);
  b.Put(3, 1);
  b.Put(4, 15);  // extended PAR
  b.Put(16, 0x0101);
  b.Put(1, control);
  if (control) {
    b.Put(2, 1);
    b.Put(1, 0);  // low_delay 0
    b.Put(1, 1);  // VBV parameters
    // The VBV block is 79 bits long (4 * 16 + 15). All ones also sets the marker bits spread
    // through it.
    b.Put(16, 0xFFFF);
    b.Put(16, 0xFFFF);
    b.Put(16, 0xFFFF);
    b.Put(16, 0xFFFF);
    b.Put(15, 0x7FFF);
  }
  b.Put(2, shape);
  b.Put(1, 1);
  b.Put(16, 30000);
  b.Put(1, 1);
  b.Put(1, 1);  // fixed rate
  // The fixed increment has just enough bits for the resolution: 30000 lies below 2^15 = 32768, so
  // 15 are used.
  b.Put(15, 1001);
  b.Put(1, 1);
  b.Put(13, w);
  b.Put(1, 1);
  b.Put(13, h);
  b.Put(1, 1);
  b.Put(1, 1);  // interlaced
  Bytes v = {0, 0, 1, 0xB0, 1, 0, 0, 1, 0xB5, 9};
  Bytes body = b.Done();
  v.insert(v.end(), body.begin(), body.end());
  return v;
}

TEST(Mpeg4Vol, Cases) {
  struct Case {
    uint32_t w, h;
    bool control;
    uint32_t shape;
    int32_t result;
  } cases[] = {{16, 16, true, 0, 0},   {2048, 2048, true, 0, 1}, {352, 288, false, 0, 1},
               {2049, 288, true, 0, 0}, {352, 288, true, 2, 0}};
  for (const Case& c : cases) {
    PicInfo pic{};
    Bytes vol = MakeVol(c.w, c.h, c.control, c.shape);
    ASSERT_EQ(MPEG4_ParseVol(vol.data(), static_cast<uint32_t>(vol.size()), &pic), c.result) << c.w;
    if (c.result != 1) continue;
    EXPECT_EQ(pic.width, c.w);
    EXPECT_EQ(pic.height, c.h);
    EXPECT_EQ(pic.bInterlaced, 1);
    // The control block written here has low_delay 0 and gives bFlag 0; without the block the
    // parser is expected to report 1.
    EXPECT_EQ(pic.bFlag, c.control ? 0 : 1);
    EXPECT_EQ(pic.vopTimeIncRes, 30000u);
  }
  // A VOP before the VOL, or too few bytes.
  Bytes vop = {0, 0, 1, 0xB6, 0x10, 0, 0, 0, 0, 0, 0, 0};
  Bytes vol = MakeVol(352, 288);
  vop.insert(vop.end(), vol.begin(), vol.end());
  PicInfo pic{};
  // The VOL behind the VOP is valid, yet it must not be reached: a VOP in front ends the search.
  EXPECT_EQ(MPEG4_ParseVol(vop.data(), static_cast<uint32_t>(vop.size()), &pic), 0);
  for (size_t n = 0; n < vol.size(); ++n) MPEG4_ParseVol(vol.data(), static_cast<uint32_t>(n), &pic);
}

// The SOF0 marker is at offset 27, height 0x01E0 = 480 before width 0x0280 = 640. The tail sets
// how far it lies from the end, on which the parser's answer depends.
Bytes Jpeg(uint32_t tail) {
  Bytes v = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0,
             0xFF, 0xFF, 0xFE, 0, 4, 'h', 'i',  // fill byte, then a comment
             0xFF, 0xC0, 0, 17, 8, 0x01, 0xE0, 0x02, 0x80, 3};
  v.resize(v.size() + tail, 0);
  return v;
}

TEST(JpegSize, FrameHeaderAndTheLast128Bytes) {
  PicInfo pic{};
  Bytes ok = Jpeg(200);
  ASSERT_EQ(JPEG_GetPictureSize(ok.data(), static_cast<uint32_t>(ok.size()), &pic), 0);
  EXPECT_EQ(pic.width, 640);
  EXPECT_EQ(pic.height, 480);
  // 137 bytes in all, so the marker is 110 bytes from the end; with a tail of 200 it is 210 away
  // and is accepted.
  Bytes late = Jpeg(100);  // the SOF0 lies within the last 128 bytes
  EXPECT_EQ(JPEG_GetPictureSize(late.data(), static_cast<uint32_t>(late.size()), &pic), -1);
  Bytes progressive = Jpeg(200);
  // Offset 28 is the code byte of the SOF marker. C2 makes the frame progressive, for which no
  // size is returned.
  progressive[28] = 0xC2;
  EXPECT_EQ(JPEG_GetPictureSize(progressive.data(), static_cast<uint32_t>(progressive.size()), &pic), -1);
  Bytes garbage(300, 0x12);
  EXPECT_EQ(JPEG_GetPictureSize(garbage.data(), 300, &pic), -1);
}

}  // namespace
