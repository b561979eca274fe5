/*
 * Sends hand-built RTP packets through the unpacker and checks the result code, the output bytes
 * and the fields left in the packet record. RtpPacketOf takes payload type, sequence number,
 * marker, time stamp and payload; the small builders here put the JPEG, private and analysis heads
 * in front of a body. Several tests keep one Unpacker across many packets on purpose, because
 * markers, quantization tables and half-gathered private data carry over, so the order of their
 * steps matters. Tables of independent cases make a new Unpacker for each case or run.
 */
#include "vdec/demux/rtp_unpack.h"

#include <gtest/gtest.h>

#include <vector>

#include "vdec/demux/jpeg_size.h"
#include "vdec/demux/rtp_unpack_test_util.h"

namespace {

using demuxtest::RtpPacketOf;
using demuxtest::Unpacker;
using Bytes = std::vector<uint8_t>;

// Both limits count the 12 header bytes: 10241 and 11 bytes are refused, 10240 is the largest
// packet taken. The short one is filled with 0x80, whose top bits are a valid version 2, so that
// only its length can be the reason.
TEST(RtpUnpack, PacketLengthIsChecked) {
  Unpacker u;
  Bytes big = RtpPacketOf(96, 1, true, 0, Bytes(10241 - 12, 0x41));
  EXPECT_EQ(u.Run(big), 0);
  EXPECT_TRUE(u.log.Has("RTP demux inbuf_len err"));
  Bytes small(11, 0x80);
  EXPECT_EQ(u.Run(small), 0);
  Bytes ok = RtpPacketOf(96, 2, true, 0, Bytes(10240 - 12, 0x41));
  ok[12] = 0x41;
  EXPECT_EQ(u.Run(ok), kDemuxOk);
}

TEST(RtpUnpack, H264Payloads) {
  struct Case {
    const char* name;
    Bytes payload;
    int32_t result;
    Bytes out;
    uint32_t nalEnd;
  };
  // In the FU-A start case the NAL header is put together from two bytes: the top three bits of
  // 0x7C (0x60) and the low five of 0x85 (5) give 0x65. Bit 0x80 of the second byte marks the
  // start and 0x40 the end, so only the end fragment sets bNalEnd. With 0x1C 0x80 the rebuilt
  // header is 0, which is accepted only as the first zero of a start code carried in the data.
  const Case cases[] = {
      {"single NAL", {0x65, 1, 2, 3}, kDemuxOk, {0, 0, 0, 1, 0x65, 1, 2, 3}, 1},
      {"STAP-A", {0x18, 0, 2, 0x67, 9, 0, 1, 0x68}, kDemuxOk, {0, 0, 0, 1, 0x67, 9, 0, 0, 0, 1, 0x68}, 1},
      {"STAP-A past the payload", {0x18, 0, 9, 0x67}, kDemuxErrMem, {}, 0},
      {"FU-A start", {0x7C, 0x85, 1, 2}, kDemuxOk, {0, 0, 0, 1, 0x65, 1, 2}, 0},
      {"FU-A end", {0x7C, 0x45, 3, 4}, kDemuxOk, {3, 4}, 1},
      {"FU-A carrying a start code", {0x1C, 0x80, 0, 0, 1, 0x65, 7}, kDemuxOk, {0, 0, 0, 1, 0x65, 7}, 0},
      {"FU-A zero header without a start code", {0x1C, 0x80, 5, 6, 7}, kDemuxErrData, {}, 0},
      {"FU-A too short", {0x7C}, kDemuxErrData, {}, 0},
      {"Annex B piece", {0, 0, 0, 1, 0x41, 9}, kDemuxOk, {0, 0, 0, 1, 0x41, 9}, 1},
      {"type 0 without start code", {0, 0, 1, 0x41}, kDemuxErrData, {}, 0},
      {"STAP-B", {0x19, 1, 2}, kDemuxErrData, {}, 0},
  };
  for (const Case& c : cases) {
    Unpacker u;
    EXPECT_EQ(u.Run(RtpPacketOf(96, 1, false, 0, c.payload)), c.result) << c.name;
    // Refused payloads are checked by result alone; their empty output is just a filler in the
    // table.
    if (c.result == kDemuxOk) {
      EXPECT_EQ(u.Out(), c.out) << c.name;
      EXPECT_EQ(u.pkt.bNalEnd, c.nalEnd) << c.name;
    }
  }
}

TEST(RtpUnpack, NalLargerThanTheOutputIsRefused) {
  Unpacker u;
  u.pkt.outSize = 100;
  Bytes p(97, 0x11);
  p[0] = 0x41;
  EXPECT_EQ(u.Run(RtpPacketOf(96, 1, true, 0, p)), kDemuxErrMem);  // 97 + 4 > 100
  // 96 bytes and the 4-byte start code fill the 100 bytes exactly, which is still allowed.
  p.resize(96);
  EXPECT_EQ(u.Run(RtpPacketOf(96, 2, true, 0, p)), kDemuxOk);
}

TEST(RtpUnpack, SequenceGapsAcrossTheWrap) {
  struct Step {
    uint32_t seq;
    bool marker;
    uint32_t status;
  };
  const uint32_t gap = static_cast<uint32_t>(kDemuxErrGap);
  // Distances are taken modulo 65536: from 65534 to 1 is 3, so two packets are missing, while 99
  // after 100 is 65535 ahead and counts as late. The late packet leaves lastSeq at 100, so 101 is
  // again the next one.
  const std::vector<std::vector<Step>> runs = {
      {{10, false, 1}, {11, false, 1}, {13, false, gap}},
      {{10, false, 1}, {11, true, 1}, {13, false, 1}},  // a gap at a frame boundary
      {{65534, false, 1}, {65535, false, 1}, {0, false, 1}, {1, false, 1}},
      {{65534, false, 1}, {1, false, gap}, {2, false, 1}},
      {{100, false, 1}, {99, false, 1}, {101, false, 1}},  // late packet: no gap
  };
  for (const auto& run : runs) {
    Unpacker u;
    // With the marker clear, the first packet of a run passes without a gap only because there is
    // no earlier number to compare it with.
    u.pkt.marker = 0;
    for (const Step& s : run) {
      EXPECT_EQ(u.Run(RtpPacketOf(96, s.seq, s.marker, 0, {0x41, 1})), kDemuxOk);
      EXPECT_EQ(u.pkt.status, s.status) << "seq " << s.seq;
    }
  }
}

TEST(RtpUnpack, HeaderFieldsPaddingExtensionAndCsrc) {
  Unpacker u;
  Bytes p = RtpPacketOf(96, 7, true, 0x01020304, {0x41, 1, 2, 0, 0, 3});
  // Of the 6 payload bytes the last 3 are padding, the count byte included, which leaves 0x41, 1,
  // 2.
  p[0] |= 0x20;  // padding: the last byte counts 3
  ASSERT_EQ(u.Run(p), kDemuxOk);
  EXPECT_EQ(u.Out(), (Bytes{0, 0, 0, 1, 0x41, 1, 2}));
  EXPECT_EQ(u.pkt.timestamp, 0x01020304u);
  EXPECT_EQ(u.pkt.marker, 1u);
  EXPECT_EQ(u.pkt.payloadType, 96u);

  // One CSRC, then a one-word extension, then the payload.
  Bytes q = RtpPacketOf(96, 8, false, 0, {1, 2, 3, 4, 0x40, 0, 0, 1, 9, 9, 9, 9, 0x41, 5});
  // 0x91 is version 2, the extension bit and a CSRC count of 1, so 12 of the 14 bytes given as
  // payload become header and two remain.
  q[0] = 0x91;
  ASSERT_EQ(u.Run(q), kDemuxOk);
  EXPECT_EQ(u.Out(), (Bytes{0, 0, 0, 1, 0x41, 5}));
  // Only an extension: nothing to use, but the marker counts as set.
  Bytes r = RtpPacketOf(96, 9, false, 0, {0x40, 0, 0, 1, 9, 9, 9, 9});
  // The header reaches 12 + 4 + 4 = 20 bytes, the whole packet. The marker was sent as 0, so the 1
  // seen below is set by the unpacker.
  r[0] = 0x90;
  EXPECT_EQ(u.Run(r), 0);
  EXPECT_EQ(u.pkt.marker, 1u);
  // Padding larger than the payload.
  Bytes s = RtpPacketOf(96, 10, false, 0, {0x41, 9});
  // The last byte asks for 9 bytes of padding in a 2-byte payload.
  s[0] |= 0x20;
  EXPECT_EQ(u.Run(s), 0);
  EXPECT_TRUE(u.log.Has("payload_len="));
}

TEST(RtpUnpack, AudioOtherAndStreamTypeDetection) {
  Unpacker u(0);
  EXPECT_EQ(u.Run(RtpPacketOf(8, 1, true, 0, Bytes(320, 0xD5))), kDemuxOk);
  EXPECT_EQ(u.pkt.outLen, 320u);
  // Payload type 33 has no handler. It gives success without output and a set marker, and that
  // marker lets the next video packet run the type detection.
  EXPECT_EQ(u.Run(RtpPacketOf(33, 1, false, 0, {1, 2, 3})), kDemuxOk);
  EXPECT_EQ(u.pkt.outLen, 0u);
  EXPECT_EQ(u.pkt.marker, 1u);
  // Unknown stream type: the first video packet after a marker decides it.
  EXPECT_EQ(u.Run(RtpPacketOf(96, 1, true, 0, {0, 0, 0, 0, 1, 2, 30, 20})), kDemuxOk);  // JPEG
  EXPECT_EQ(u.pkt.streamType, STREAM_TYPE_VIDEO_MJPG);
  EXPECT_EQ(u.pkt.videoKind, RTP_KIND_MJPEG);
  struct Case {
    Bytes first;
    uint32_t type;
  } cases[] = {{{0x67, 0x42, 0, 0}, STREAM_TYPE_VIDEO_H264},
               {{0, 0, 1, 0xB0}, STREAM_TYPE_VIDEO_MPEG4},
               {{0x19, 1, 2, 3}, 0},
               {{0, 0, 2, 3}, STREAM_TYPE_VIDEO_H264}};
  // Called directly, the detection needs no marker before it. The cases take a NAL header of type
  // 7, an MPEG-4 start code, the refused NAL type 25, and a zero start that fits neither MPEG-4
  // nor JPEG and so falls back to H.264.
  for (const Case& c : cases) {
    RtpUnpackState s{};
    GetStreamType(c.first.data(), 4, &s);
    EXPECT_EQ(s.streamType, c.type);
  }
}

// The 8-byte JPEG header of RFC 2435: a type-specific byte, a 24-bit fragment offset, type, Q,
// then width and height in units of 8 pixels, so 240 and 135 stand for 1920 x 1080. The rest may
// begin with a restart or quantization table header, depending on type and Q.
Bytes JpegPayload(uint32_t offset, uint8_t type, uint8_t q, uint8_t w, uint8_t h,
                  const Bytes& rest) {
  Bytes p = {0, static_cast<uint8_t>(offset >> 16), static_cast<uint8_t>(offset >> 8),
             static_cast<uint8_t>(offset), type, q, w, h};
  p.insert(p.end(), rest.begin(), rest.end());
  return p;
}

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

TEST(RtpUnpack, JpegHeaderRebuild) {
  Unpacker u(STREAM_TYPE_VIDEO_MJPG, 26);
  ASSERT_EQ(u.Run(RtpPacketOf(26, 1, false, 0, JpegPayload(0, 1, 50, 240, 135, {0xAB, 0xCD}))),
            kDemuxOk);
  Bytes out = u.Out();
  ASSERT_EQ(out.size(), kJpegHeaderLen + 2);
  EXPECT_EQ(Be16(&out[0]), 0xFFD8);
  EXPECT_EQ(std::string(out.begin() + 6, out.begin() + 15), "quarnelix");
  // Q 50: the base tables, written in zigzag order (K.1: 16 11 10 16 ... -> 16 11 12 14).
  EXPECT_EQ(Be16(&out[15]), 0xFFDB);
  // Each DQT segment takes 2 bytes of marker, 2 of length, 1 of table id and 64 entries. The first
  // starts at 15, so its entries are at 20 to 83; the second starts at 84, with its id at 88 and
  // its entries from 89 to 152.
  EXPECT_EQ((Bytes{out[20], out[21], out[22], out[23]}), (Bytes{16, 11, 12, 14}));
  EXPECT_EQ(out[20 + 63], 99);
  EXPECT_EQ(out[88], 1);  // second DQT table id
  EXPECT_EQ(out[89], 17);
  // SOF0: the size from the RFC 2435 bytes rounded up to whole macroblocks, 4:2:0
  // sampling for type 1.
  const uint8_t* sof = &out[153];
  // Within SOF0 the height is at offset 5, the width at 7 and the first component's sampling at
  // 11. 1080 lines become 68 macroblocks of 16, or 1088; 1920 is already a multiple of 16.
  EXPECT_EQ(Be16(sof), 0xFFC0);
  EXPECT_EQ(Be16(sof + 5), 1088);
  EXPECT_EQ(Be16(sof + 7), 1920);
  EXPECT_EQ(sof[11], 0x22);
  EXPECT_EQ((Bytes{out[out.size() - 2], out.back()}), (Bytes{0xAB, 0xCD}));
  EXPECT_EQ(u.pkt.jpegQ, 50u);
  // The header ends with the scan header, 2 marker bytes and the 12 its length counts, so that
  // scan data can follow directly.
  Bytes tail(out.begin() + kJpegHeaderLen - 14, out.begin() + kJpegHeaderLen);
  EXPECT_EQ(tail, (Bytes{0xFF, 0xDA, 0, 12, 3, 0, 0, 1, 0x11, 2, 0x11, 0, 0x3F, 0}));
  PicInfo pic{};
  Bytes padded = out;
  padded.resize(out.size() + 200);
  ASSERT_EQ(JPEG_GetPictureSize(padded.data(), static_cast<uint32_t>(padded.size()), &pic), 0);
  EXPECT_EQ(pic.width, 1920);

  // Type 0 is 4:2:2; 8 x 30 = 240 lines and 8 x 45 = 360 columns are rounded to 240 x 368.
  ASSERT_EQ(u.Run(RtpPacketOf(26, 2, false, 0, JpegPayload(0, 0, 50, 45, 30, {}))), kDemuxOk);
  EXPECT_EQ(u.Out()[153 + 11], 0x21);
  EXPECT_EQ(Be16(&u.Out()[153 + 5]), 240);
  EXPECT_EQ(Be16(&u.Out()[153 + 7]), 368);
  // A later fragment is only its scan data.
  ASSERT_EQ(u.Run(RtpPacketOf(26, 3, true, 0, JpegPayload(1000, 0, 50, 40, 30, {7, 8}))), kDemuxOk);
  // Offset 1000 is not the start of a frame, so no header is written in front.
  EXPECT_EQ(u.Out(), (Bytes{7, 8}));
}

TEST(RtpUnpack, JpegQuantizationTables) {
  Unpacker u(STREAM_TYPE_VIDEO_MJPG, 26);
  // These Q values name no usable table. The packet is dropped with 0 rather than an error code.
  for (int q : {0, 100, 127}) {
    EXPECT_EQ(u.Run(RtpPacketOf(26, 1, false, 0, JpegPayload(0, 1, q, 40, 30, {1}))), 0) << q;
  }
  EXPECT_TRUE(u.log.Has("RTP demux MJPEG quality error!quality:100"));
  EXPECT_EQ(u.Run(RtpPacketOf(26, 1, false, 0, JpegPayload(0, 2, 50, 40, 30, {1}))), 0);
  EXPECT_TRUE(u.log.Has("mjpeg stream unsupported"));
  // Q 255 with two in-band tables in zigzag order, one of them with a 0 entry.
  Bytes tables = {0, 0, 0, 128};
  // Entries run from 1 to 128 behind the 4-byte table header, so the second table starts with 65.
  // The first entry is then set to 0, and the output must show 1 in its place, since a quantizer
  // of 0 is not usable.
  for (int i = 0; i < 128; ++i) tables.push_back(static_cast<uint8_t>(i + 1));
  tables[4] = 0;
  ASSERT_EQ(u.Run(RtpPacketOf(26, 2, false, 0, JpegPayload(0, 1, 255, 40, 30, tables))), kDemuxOk);
  Bytes out = u.Out();
  EXPECT_EQ(out.size(), kJpegHeaderLen);
  EXPECT_EQ((Bytes{out[20], out[21], out[22]}), (Bytes{1, 2, 3}));
  EXPECT_EQ(out[89], 65);
  // Length 0 keeps the previous frame's tables.
  ASSERT_EQ(u.Run(RtpPacketOf(26, 3, false, 0, JpegPayload(0, 1, 255, 40, 30, {0, 0, 0, 0}))), kDemuxOk);
  Bytes again = u.Out();
  // The first 153 bytes reach to the end of the second DQT segment, so both tables are compared.
  EXPECT_EQ(Bytes(again.begin(), again.begin() + 153), Bytes(out.begin(), out.begin() + 153));
  // Table data longer than the packet, a 16-bit precision, and part of a table are refused.
  EXPECT_EQ(u.Run(RtpPacketOf(26, 4, false, 0, JpegPayload(0, 1, 255, 40, 30, {0, 0, 0, 200}))), 0);
  Bytes prec = tables;
  // The second byte holds the precision bits; bit 0 declares the first table as 16-bit.
  prec[1] = 1;
  EXPECT_EQ(u.Run(RtpPacketOf(26, 5, false, 0, JpegPayload(0, 1, 255, 40, 30, prec))), 0);
  Bytes part(tables.begin(), tables.begin() + 100);
  // 96 bytes would be one and a half tables of 64.
  part[3] = 96;
  EXPECT_EQ(u.Run(RtpPacketOf(26, 6, false, 0, JpegPayload(0, 1, 255, 40, 30, part))), 0);
  // One table of 64 bytes serves all components.
  Bytes one(tables.begin(), tables.begin() + 68);
  one[3] = 64;
  ASSERT_EQ(u.Run(RtpPacketOf(26, 6, false, 0, JpegPayload(0, 1, 255, 40, 30, one))), kDemuxOk);
  EXPECT_EQ(u.Out()[89], 1);  // the luminance table's first entry (0 became 1) again
  // Q 10: scale 500.
  ASSERT_EQ(u.Run(RtpPacketOf(26, 7, false, 0, JpegPayload(0, 1, 10, 40, 30, {}))), kDemuxOk);
  EXPECT_EQ(u.Out()[20], 80);  // (16 x 500 + 50) / 100
  // Types 64 and 65 carry a restart interval, written as DRI.
  ASSERT_EQ(u.Run(RtpPacketOf(26, 8, false, 0, JpegPayload(0, 65, 50, 40, 30, {0, 4, 0xFF, 0xFF, 9}))),
            kDemuxOk);
  Bytes dri = u.Out();
  ASSERT_EQ(dri.size(), kJpegHeaderLen + kJpegDriLen + 1);
  // DRI follows the 19 bytes of SOF0 at 153 + 19 = 172. Of the five bytes after the JPEG header,
  // four are the restart header, with interval 4, and only the last is scan data.
  EXPECT_EQ((Bytes{dri[172], dri[173], dri[174], dri[175], dri[176], dri[177]}),
            (Bytes{0xFF, 0xDD, 0, 4, 0, 4}));
}

TEST(RtpUnpack, DerivedHuffmanTables) {
  JpegTables t;
  ASSERT_TRUE(JpegTablesInit(&t));
  // The DC luminance table of K.3: symbol 0 is the 2-bit code 00, symbol 11 the 9-bit 111111110.
  EXPECT_EQ(t.derived[JPEG_HUFF_DC_LUMA].size[0], 2);
  EXPECT_EQ(t.derived[JPEG_HUFF_DC_LUMA].code[11], 0x1FE);
  EXPECT_EQ(t.derived[JPEG_HUFF_AC_LUMA].size[0xF0], 11);  // ZRL
  JpegHuffTable bad = t.huff[JPEG_HUFF_DC_LUMA];
  // A single bit has just two codes, so the table builder has to refuse the counts instead of
  // deriving codes from them.
  bad.counts[1] = 3;  // three 1-bit codes cannot exist
  EXPECT_FALSE(jpeg_make_c_derived_tbl(&bad, &t.derived[0], true));
  bad = t.huff[JPEG_HUFF_AC_LUMA];
  EXPECT_FALSE(jpeg_make_c_derived_tbl(&bad, &t.derived[0], true));  // AC symbols above 15
}

// The private head is a 16-bit type and a 16-bit count of 32-bit words, which leaves out the head
// itself. The count is rounded down, so a body that is not a multiple of 4 needs it corrected by
// the test.
Bytes Private(uint16_t type, const Bytes& body) {
  Bytes p = {static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type),
             static_cast<uint8_t>(body.size() / 4 >> 8), static_cast<uint8_t>(body.size() / 4)};
  p.insert(p.end(), body.begin(), body.end());
  return p;
}

TEST(RtpUnpack, PrivateDescriptorsAndFrames) {
  Unpacker u;
  // A date-time descriptor (0x40) of 2014-03-05 10:20:30.999.
  Bytes d40 = {0x40, 0x0E, 0x51, 0x58, 0x01, 0x00, 0x0E, 0x35,
               0x29, 0x47, 0xBF, 0x3D, 0x00, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(u.Run(RtpPacketOf(112, 1, true, 0, Private(1, d40))), kDemuxOk);
  EXPECT_EQ(u.pkt.descValid, 1u);
  ASSERT_NE(u.pkt.pDescInfo, nullptr);
  EXPECT_EQ(u.pkt.pDescInfo->dateTime.year, 2014u);
  // A word count past the payload is refused.
  Bytes lying = Private(2, d40);
  // 40 words claim 160 bytes where only 16 follow the head.
  lying[3] = 40;
  EXPECT_EQ(u.Run(RtpPacketOf(112, 2, true, 0, lying)), kDemuxErrData);
  // A private frame of another type in two packets.
  Bytes first = Private(0x21, {0, 7, 0, 0x12, 0x34, 0, 0x56, 0x78, 1, 2, 3, 4});
  // The first packet's 12 leading bytes are head and do not reach the output. Its clear marker
  // keeps the frame open, so the second packet has no head and is data throughout; its marker
  // closes the frame and brings privFrameLen back to 0.
  ASSERT_EQ(u.Run(RtpPacketOf(112, 3, false, 0, first)), kDemuxOk);
  EXPECT_EQ(u.pkt.bPrivate, 1u);
  EXPECT_EQ(u.pkt.privType, 0x21u);
  EXPECT_EQ(u.pkt.privWord, 7u);
  EXPECT_EQ(u.pkt.privValue, 0x12345678u);  // bytes 7-8 and 10-11
  EXPECT_EQ(u.Out(), (Bytes{1, 2, 3, 4}));
  ASSERT_EQ(u.Run(RtpPacketOf(112, 4, true, 0, {9, 9, 9, 9})), kDemuxOk);
  EXPECT_EQ(u.Out(), (Bytes{9, 9, 9, 9}));
  EXPECT_EQ(u.pkt.privFrameLen, 0u);
}

TEST(RtpUnpack, MotionData) {
  Unpacker u;
  uint8_t md[kRtpMdBufSize];
  u.pkt.mdBuf = md;
  u.pkt.bMainStream = 1;
  // With the 4-byte head this makes 92 bytes: 20 bytes in front of the bitmap and 18 rows of 4.
  Bytes body(88, 0);
  // The index leaves out the 4-byte head: payload byte 23 is the last byte of row 0, and its
  // lowest bit comes out as the top bit of mdBitmap[3].
  body[20 - 4 + 3] = 0x01;  // row 0: bit 0 set -> bit 31 after reversal
  ASSERT_EQ(u.Run(RtpPacketOf(112, 1, true, 0, Private(8, body))), kDemuxOk);
  EXPECT_EQ(u.pkt.bCameraMd, 1u);
  EXPECT_EQ(u.pkt.bMdBitmap, 1u);
  EXPECT_EQ(u.pkt.mdBitmap[3], 0x80);
  EXPECT_EQ(u.pkt.mdLen, 92u);
  body[12 + 0] = 32;  // header word at bytes 12-13 above 31
  u.pkt.bMdBitmap = 0;
  // A layout that is not supported is no error: the packet succeeds, with a log line and no
  // bitmap.
  ASSERT_EQ(u.Run(RtpPacketOf(112, 2, true, 0, Private(8, body))), kDemuxOk);
  EXPECT_TRUE(u.log.Has("not 4cif ipc md not support"));
  EXPECT_EQ(u.pkt.bMdBitmap, 0u);
  EXPECT_EQ(u.Run(RtpPacketOf(112, 3, true, 0, Private(8, Bytes(40, 0)))), kDemuxErrData);
}

// The analysis head inside the private body: 16-bit data type, fragment count in byte 3, index in
// byte 4 and the time value 0x0102 in bytes 5 and 6. The data starts at byte 8.
Bytes Smart(uint8_t count, uint8_t index, const Bytes& data, uint16_t dataType = 5) {
  Bytes body = {static_cast<uint8_t>(dataType >> 8), static_cast<uint8_t>(dataType), 0, count,
                index, 0x01, 0x02, 0};
  body.insert(body.end(), data.begin(), data.end());
  return Private(4098, body);
}

TEST(RtpUnpack, SmartFragments) {
  Unpacker u;
  std::vector<uint8_t> buf(kRtpSmartBufSize);
  u.pkt.smartBuf = buf.data();
  u.pkt.bMainStream = 1;
  u.pkt.nowMs = 5000;
  ASSERT_EQ(u.Run(RtpPacketOf(112, 1, true, 90000, Smart(2, 0, {1, 2, 3, 4}))), kDemuxOk);
  EXPECT_EQ(u.pkt.bSmartDone, 0u);
  // The fragment with the last index completes the block. Its data lands behind the 40 bytes of
  // head room and the 4 bytes of the first fragment, and the reported 8 bytes count data only.
  ASSERT_EQ(u.Run(RtpPacketOf(112, 2, true, 90000, Smart(2, 1, {5, 6, 7, 8}))), kDemuxOk);
  EXPECT_EQ(u.pkt.bSmartDone, 1u);
  EXPECT_EQ(u.pkt.smartDoneBytes, 8u);
  EXPECT_EQ(u.pkt.smartDoneTime, 0x0102u);
  EXPECT_EQ(buf[kRtpSmartHeadLen + 4], 5);
  // The private time starts at the caller's clock and stays there, as both packets carry the same
  // time stamp.
  EXPECT_EQ(u.pkt.privTimeMs, 5000u);
  // A last fragment of 5 bytes declares 4 words (rounded up) and is taken whole; one
  // that declares a word more than it carries is refused.
  ASSERT_EQ(u.Run(RtpPacketOf(112, 10, true, 90000, Smart(2, 0, {1, 2, 3, 4}))), kDemuxOk);
  Bytes tail = Smart(2, 1, {9, 8, 7, 6, 5});
  // 8 bytes of head and 5 of data are 13, or 4 words when rounded up; Private alone would have
  // written 3.
  tail[3] = (8 + 5 + 3) / 4;
  ASSERT_EQ(u.Run(RtpPacketOf(112, 11, true, 90000, tail)), kDemuxOk);
  EXPECT_EQ(u.pkt.smartDoneBytes, 9u);
  EXPECT_EQ(Bytes(buf.begin() + kRtpSmartHeadLen + 4, buf.begin() + kRtpSmartHeadLen + 9), (Bytes{9, 8, 7, 6, 5}));
  tail[3] = (8 + 5 + 3) / 4 + 1;
  EXPECT_EQ(u.Run(RtpPacketOf(112, 12, true, 90000, tail)), kDemuxErrMem);
  // Indexes 0, 2: the set is dropped at 2.
  ASSERT_EQ(u.Run(RtpPacketOf(112, 3, true, 90000 + 9000, Smart(3, 0, {1, 2, 3, 4}))), kDemuxOk);
  // 9000 ticks of the 90-kHz clock are 100 ms on top of 5000. The sequence numbers step back to 3
  // here, which is harmless because RTPUnpack follows them for video only.
  EXPECT_EQ(u.pkt.privTimeMs, 5100u);
  ASSERT_EQ(u.Run(RtpPacketOf(112, 4, true, 0, Smart(3, 2, {1, 2, 3, 4}))), kDemuxOk);
  EXPECT_TRUE(u.log.Has("pack_index ERROR-,index=2,0"));
  EXPECT_EQ(u.pkt.smartGathered, 0u);
  // Fragments that would pass the buffer are refused.
  u.pkt.smartGathered = kRtpSmartDataMax - 4;
  EXPECT_EQ(u.Run(RtpPacketOf(112, 5, true, 0, Smart(3, 1, {1, 2, 3, 4}))), kDemuxErrMem);
}

}  // namespace
