/*
 * Drives the packetizer with synthetic NAL units, audio frames, private blocks and JPEG pictures,
 * then checks the packets byte by byte. Rtp creates a handle, Frame describes one input piece,
 * Process writes into the output vector, and Split cuts that output at its length words into Pkt
 * values whose offsets count from the RTP header. Several tests call Process more than once on one
 * handle, whose sequence counters run on, so sequence checks compare neighbouring packets instead
 * of expecting fixed numbers.
 */
#include "venc/pack/rtp_pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Create lays the handle into mem, so h points into this object: it must outlive the Process calls
// and must not be copied. The alignment lets a struct of 32-bit words sit in a byte array. The
// defaults select H.264 with extensions on; padding is on for every handle built here.
struct Rtp {
  alignas(8) uint8_t mem[kRtpPackHandleSize];
  RtpPackHandle* h = nullptr;
  explicit Rtp(uint32_t maxPacket = 988, uint32_t vtype = 27, uint32_t atype = 0x90,
               uint32_t ext = 1) {
    RtpPackCreateBlock b{};
    b.size = sizeof mem;
    b.memory = mem;
    RtpPackParam& p = b.param;
    p.streams = 0x1003;
    p.videoStreamType = vtype;
    p.audioStreamType = atype;
    p.maxPacket = maxPacket;
    p.videoSsrc = p.audioSsrc = p.privSsrc = 0x55667788;
    p.videoPt = 96;
    p.audioPt = 8;
    p.extEnable = ext;
    p.padEnable = 1;
    // The data of descriptor 0x41 begins at byte 4, so the values 0 to 15 reappear at bytes 48 to
    // 63 of information packet 1.
    for (int i = 0; i < 16; ++i) p.companyData[4 + i] = static_cast<uint8_t>(i);
    p.videoInfo.year = 2024;
    p.videoInfo.width = 704;
    p.videoInfo.height = 576;
    p.audioInfo = {0x7111, 160, 1, 8000, 64000};
    EXPECT_EQ(RTPPACK_Create(&b, &h), kPackOk);
  }
};

// b begins behind the length word, so b[12] is the first byte after the fixed RTP header. Byte 1
// holds the marker in its top bit and the payload type in the other seven: 0xE0 is marker set,
// type 96.
struct Pkt {
  std::vector<uint8_t> b;
  uint8_t pt() const { return b[1] & 0x7F; }
  bool marker() const { return b[1] & 0x80; }
  bool ext() const { return b[0] & 0x10; }
  bool pad() const { return b[0] & 0x20; }
  uint16_t seq() const { return static_cast<uint16_t>(b[2] << 8 | b[3]); }
  uint32_t ts() const {
    return static_cast<uint32_t>(b[4]) << 24 | b[5] << 16 | b[6] << 8 | b[7];
  }
};

// Each length word counts the packet without itself, so the step is 4 + len. Ending exactly on n
// proves that the reported byte total includes the length words and that no stray bytes follow the
// last packet.
std::vector<Pkt> Split(const uint8_t* p, uint32_t n) {
  std::vector<Pkt> v;
  uint32_t pos = 0;
  while (pos + 4 <= n) {
    uint32_t len = static_cast<uint32_t>(p[pos]) << 24 | p[pos + 1] << 16 | p[pos + 2] << 8 |
                   p[pos + 3];
    v.push_back({std::vector<uint8_t>(p + pos + 4, p + pos + 4 + len)});
    pos += 4 + len;
  }
  EXPECT_EQ(pos, n);
  return v;
}

// Builds 00 00 00 01, the header byte, then bytes equal to their own offset modulo 256, so a
// payload byte shows where in the unit it came from. len must be at least 5. The default 0x65 is
// an H.264 IDR slice, type 5.
std::vector<uint8_t> Nal(uint32_t len, uint8_t hdr = 0x65) {
  std::vector<uint8_t> n(len);
  n[3] = 1;
  n[4] = hdr;
  for (uint32_t i = 5; i < len; ++i) n[i] = static_cast<uint8_t>(i);
  return n;
}

// The frame borrows both vectors: they must outlive the Process call, and out must not reallocate
// in between. The piece counts as a whole frame (first, nalEnd and frameEnd set), and only kind 3
// sets keyFrame.
RtpPackFrame Frame(const std::vector<uint8_t>& d, std::vector<uint8_t>& out, uint32_t kind = 3) {
  RtpPackFrame f{};
  f.kind = kind;
  f.first = f.nalEnd = f.frameEnd = 1;
  f.keyFrame = kind == 3;
  f.timestamp = 123456;
  f.data = d.data();
  f.dataLen = static_cast<uint32_t>(d.size());
  f.out = out.data();
  f.outSize = static_cast<uint32_t>(out.size());
  f.companyMark = 0x5158;
  f.dateTime = {2024, 1, 2, 3, 4, 5, 6};
  return f;
}

TEST(RtpPack, MaxPacketRule) {
  EXPECT_EQ(RtpNormalizeMaxPacket(7988), 7988u);
  EXPECT_EQ(RtpNormalizeMaxPacket(988), 988u);
  // 1,021 is raised to the next multiple of 4, but 1,001 and 1,017 are not: they take the
  // fallback. The upper bound is 8,192, which 8,189 still reaches by rounding.
  EXPECT_EQ(RtpNormalizeMaxPacket(1021), 1024u);
  EXPECT_EQ(RtpNormalizeMaxPacket(1001), 5120u);
  EXPECT_EQ(RtpNormalizeMaxPacket(1017), 5120u);
  EXPECT_EQ(RtpNormalizeMaxPacket(8189), 8192u);
  EXPECT_EQ(RtpNormalizeMaxPacket(8), 5120u);  // no room for any payload
  EXPECT_EQ(RtpNormalizeMaxPacket(8192), 8192u);
  EXPECT_EQ(RtpNormalizeMaxPacket(8196), 5120u);  // multiples of 4 are bounded as the others
  EXPECT_EQ(RtpNormalizeMaxPacket(0xFFFFFFFCu), 5120u);
  uint32_t size;
  EXPECT_EQ(RTPPACK_GetMemSize(&size), kPackOk);
  EXPECT_EQ(size, 176u);
}

TEST(RtpPack, FuAOf1500ByteNal) {
  Rtp r(988, 27, 0x90, 0);
  auto nal = Nal(1500);
  std::vector<uint8_t> out(8000);
  RtpPackFrame f = Frame(nal, out);
  ASSERT_EQ(RTPPACK_Process(r.h, &f), kPackOk);
  auto p = Split(out.data(), f.bytes);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(f.packets, 2u);
  // The FU indicator keeps the top three bits of the NAL header and takes type 28: 0x60 | 0x1C =
  // 0x7C. The FU header carries the original type 5 with the start bit 0x80 in the first fragment
  // and the end bit 0x40 in the last.
  EXPECT_EQ(p[0].b[12], (0x65 & 0xE0) | 28);
  EXPECT_EQ(p[0].b[13], 0x80 | 5);
  EXPECT_EQ(p[0].b.size(), 988u);  // 974 bytes after the NAL header
  EXPECT_EQ(p[0].b[14], nal[5]);
  EXPECT_FALSE(p[0].marker());
  EXPECT_EQ(p[1].b[13], 0x40 | 5);
  EXPECT_TRUE(p[1].marker());
  EXPECT_EQ(p[1].seq(), static_cast<uint16_t>(p[0].seq() + 1));
  EXPECT_EQ(p[0].ts(), 123456u);
  EXPECT_EQ(p[0].b[8], 0x55);
  EXPECT_EQ(p[0].pt(), 96);
}

TEST(RtpPack, ExactMultipleHasNoEmptyFragment) {
  Rtp r(988, 27, 0x90, 0);
  // The room is 988 - 12 - 2 = 974, so 1,948 payload bytes fill two packets. The end bit and
  // marker must sit on the second full one, not on an empty third.
  auto nal = Nal(5 + 2 * 974);
  std::vector<uint8_t> out(8000);
  RtpPackFrame f = Frame(nal, out);
  ASSERT_EQ(RTPPACK_Process(r.h, &f), kPackOk);
  auto p = Split(out.data(), f.bytes);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].b.size(), 988u);
  EXPECT_EQ(p[1].b[13], 0x40 | 5);
  EXPECT_TRUE(p[1].marker());
}

TEST(RtpPack, SingleNalAndPadding) {
  Rtp r(988, 27, 0x90, 0);
  auto nal = Nal(4 + 975);  // 12 + 975 = 987 bytes: one pad byte
  std::vector<uint8_t> out(2000);
  RtpPackFrame f = Frame(nal, out, 1);
  ASSERT_EQ(RTPPACK_Process(r.h, &f), kPackOk);
  auto p = Split(out.data(), f.bytes);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].b.size(), 988u);
  EXPECT_TRUE(p[0].pad());
  EXPECT_EQ(p[0].b.back(), 1);
  EXPECT_EQ(p[0].b[12], 0x65);
  auto n990 = Nal(4 + 990 - 12);  // too long for one packet of 988: FU-A
  f = Frame(n990, out, 1);
  // The unit's 978 bytes make 990 with the RTP header. As FU-A its header byte is dropped and the
  // other 977 split into 974 and 3.
  ASSERT_EQ(RTPPACK_Process(r.h, &f), kPackOk);
  EXPECT_EQ(Split(out.data(), f.bytes).size(), 2u);
}

TEST(RtpPack, PaddingOf990BytePacket) {
  Rtp r(7988, 27, 0x90, 0);
  auto nal = Nal(4 + 978);  // 12 + 978 = 990 bytes
  std::vector<uint8_t> out(8000);
  RtpPackFrame f = Frame(nal, out, 1);
  ASSERT_EQ(RTPPACK_Process(r.h, &f), kPackOk);
  auto p = Split(out.data(), f.bytes);
  ASSERT_EQ(p.size(), 1u);
  ASSERT_EQ(p[0].b.size(), 992u);
  // The last padding byte holds the padding count, itself included, and the bytes before it are
  // zero, as RFC 3550 asks.
  EXPECT_EQ(p[0].b[990], 0x00);
  EXPECT_EQ(p[0].b[991], 0x02);
  EXPECT_TRUE(p[0].pad());
}

TEST(RtpPack, InfoPacketsAndExtension) {
  Rtp r(988);
  auto nal = Nal(3000);
  std::vector<uint8_t> out(8000);
  RtpPackFrame f = Frame(nal, out);
  f.infoA = 1;
  f.nalHeader = 0x65;
  f.ext1 = f.ext2 = 2;
  f.ext3 = f.ext4 = f.ext5 = 1;
  f.info45 = 0x01020304;
  ASSERT_EQ(RTPPACK_Process(r.h, &f), kPackOk);
  auto p = Split(out.data(), f.bytes);
  ASSERT_GE(p.size(), 3u);
  // Information packet 1: 0x40, 0x45, 0x41 in the extension.
  EXPECT_EQ(p[0].pt(), 112);
  EXPECT_TRUE(p[0].marker());
  EXPECT_TRUE(p[0].ext());
  // 12 RTP bytes, 4 of extension head and 12 words: 16 + 48 = 64. The descriptors start at 16, 32
  // and 44, so they take 16, 12 and 20 bytes.
  EXPECT_EQ(p[0].b.size(), 64u);
  EXPECT_EQ(p[0].b[13], 1);
  EXPECT_EQ(p[0].b[15], 12);
  EXPECT_EQ(p[0].b[16], 0x40);
  EXPECT_EQ(p[0].b[16 + 11] & 7, 2);  // the 3-bit value is ext2
  EXPECT_EQ(p[0].b[32], 0x45);
  EXPECT_EQ(p[0].b[34], 27);
  EXPECT_EQ(p[0].b[36], 0x01);
  EXPECT_EQ(p[0].b[44], 0x41);
  EXPECT_EQ(p[0].b[48], 0x00);
  EXPECT_EQ(p[0].b[63], 0x0F);
  // Information packet 2: 0x42 and 0x43.
  EXPECT_EQ(p[1].b[13], 2);
  // Seven words are 28 bytes: 16 for 0x42 and 12 for 0x43. Descriptor 0x44 is absent because the
  // video info leaves desc44 at zero.
  EXPECT_EQ(p[1].b[15], 7);
  EXPECT_EQ(p[1].b[16], 0x42);
  EXPECT_EQ(p[1].b[32], 0x43);
  EXPECT_EQ(p[1].seq(), static_cast<uint16_t>(p[0].seq() + 1));
  // Media packets carry the 12-byte extension; room is 12 bytes smaller.
  const Pkt& m = p[2];
  EXPECT_EQ(m.pt(), 96);
  EXPECT_TRUE(m.ext());
  // Byte 3 is the extension length in words: 2 words behind the 4-byte head give the 12 bytes by
  // which the room shrinks.
  const uint8_t want[12] = {0x40, 0, 0, 2, 0x80, 6, 0, 1, 0x11, 0x21, 0x02, 0x01};
  EXPECT_EQ(std::vector<uint8_t>(m.b.begin() + 12, m.b.begin() + 24),
            std::vector<uint8_t>(want, want + 12));
  // With the extension present, the FU bytes come from f.nalHeader, and the unit's own header byte
  // travels as payload instead of being dropped.
  EXPECT_EQ(m.b[24], (0x65 & 0xE0) | 28);
  EXPECT_EQ(m.b[25], 0x85);
  EXPECT_EQ(m.b[26], nal[4]);  // the span from byte 4 on is sent whole
  EXPECT_EQ(m.b.size(), 988u);
  // Payload bytes add up: 2,996 bytes from byte 4, 962 per fragment.
  uint32_t sent = 0;
  // 26 is 12 RTP, 12 extension and 2 FU bytes; the last byte of a padded packet tells how much
  // more to leave out. 2,996 = 3 x 962 + 110, so four fragments follow the information packets.
  for (size_t i = 2; i < p.size(); ++i) sent += p[i].b.size() - 26 - (p[i].pad() ? p[i].b.back() : 0);
  EXPECT_EQ(sent, 2996u);
}

TEST(RtpPack, PrivateBlockFragments) {
  Rtp r(988);
  std::vector<uint8_t> blk(12 + 964 * 2);  // exactly two fragments
  blk[0] = 0x10;
  blk[1] = 0x02;
  std::vector<uint8_t> out(4000);
  RtpPackFrame f = Frame(blk, out, RTP_FRAME_PRIVATE);
  ASSERT_EQ(RTPPACK_Process(r.h, &f), kPackOk);
  auto p = Split(out.data(), f.bytes);
  ASSERT_EQ(p.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(p[i].pt(), 112);
    EXPECT_TRUE(p[i].marker());
    EXPECT_EQ(p[i].b[12 + 7], 2);  // fragment count
    EXPECT_EQ(p[i].b[12 + 8], i);
    // The head's bytes 2 and 3 count words behind its first 4 bytes, like an RTP extension length.
    // The 8 remaining head bytes and 964 of data give 243.
    EXPECT_EQ((p[i].b[14] << 8) | p[i].b[15], (964 + 8) / 4);
  }
  // A last fragment of 5 bytes counts as 4 words ((5 + 8) / 4 rounded up) and carries
  // all 5 bytes, then the packet's padding.
  blk.assign(12 + 964 + 5, 0);
  blk[0] = 0x10;
  blk[1] = 0x02;
  for (uint32_t i = 0; i < 5; ++i) blk[12 + 964 + i] = static_cast<uint8_t>(0xA0 + i);
  f = Frame(blk, out, RTP_FRAME_PRIVATE);
  ASSERT_EQ(RTPPACK_Process(r.h, &f), kPackOk);
  p = Split(out.data(), f.bytes);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ((p[0].b[14] << 8) | p[0].b[15], (964 + 8) / 4);
  EXPECT_EQ((p[1].b[14] << 8) | p[1].b[15], 4);
  ASSERT_EQ(p[1].b.size(), 12u + 12u + 8u);  // RTP header, private head, 5 bytes and 3 of padding
  EXPECT_EQ(std::vector<uint8_t>(p[1].b.begin() + 24, p[1].b.end()),
            (std::vector<uint8_t>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0, 0, 3}));
  // A 96-byte block fits and goes out whole.
  std::vector<uint8_t> wm(96, 0);
  f = Frame(wm, out, RTP_FRAME_PRIVATE);
  ASSERT_EQ(RTPPACK_Process(r.h, &f), kPackOk);
  p = Split(out.data(), f.bytes);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].b.size(), 108u);
  EXPECT_TRUE(p[0].ext());
}

TEST(RtpPack, AudioAndRefusals) {
  Rtp r(988);
  std::vector<uint8_t> a(320, 0xD5), out(4000, 0xAA);
  RtpPackFrame f = Frame(a, out, RTP_FRAME_AUDIO);
  ASSERT_EQ(RTPPACK_Process(r.h, &f), kPackOk);
  auto p = Split(out.data(), f.bytes);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].pt(), 8);
  EXPECT_TRUE(p[0].marker());
  // Audio gets no header extension even though the handle has extensions enabled.
  EXPECT_FALSE(p[0].ext());
  EXPECT_EQ(p[0].b.size(), 332u);

  // The frame would need only 336 bytes with its length word, yet less space than one maximum
  // packet is refused. The untouched 0xAA shows that the refusal comes before anything is written.
  f.outSize = 987;
  out.assign(out.size(), 0xAA);
  EXPECT_EQ(RTPPACK_Process(r.h, &f), kPackErrOverflow);
  EXPECT_EQ(out[0], 0xAA);
  // Exactly maxPacket of space: a full packet and its length word do not fit.
  auto nal = Nal(3000);
  f = Frame(nal, out, 1);
  f.outSize = 988;
  EXPECT_EQ(RTPPACK_Process(r.h, &f), kPackErrOverflow);
  EXPECT_EQ(RTPPACK_Process(nullptr, &f), kPackErrNull);
  std::vector<uint8_t> tiny = {0, 0, 0, 1};  // a start code and no NAL header
  f = Frame(tiny, out, 1);
  f.dataLen = 4;
  EXPECT_EQ(RTPPACK_Process(r.h, &f), kPackErrParam);
}

TEST(RtpPack, JpegSkipsToScan) {
  Rtp r(988, 177, 0x90, 0);
  // The SOS length of 4 counts its own two bytes, so the scan begins at offset 8 with 0xAB. It
  // lands at packet byte 20, behind 12 RTP and 8 JPEG header bytes.
  std::vector<uint8_t> jpg = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x04, 0x01, 0x02, 0xAB, 0xCD};
  std::vector<uint8_t> out(2000);
  RtpPackFrame f = Frame(jpg, out, 3);
  f.jpegSkipToScan = 1;
  const uint8_t jh[8] = {0, 0, 0, 0, 1, 80, 88, 72};
  std::memcpy(f.jpegHeader, jh, 8);
  ASSERT_EQ(RTPPACK_Process(r.h, &f), kPackOk);
  auto p = Split(out.data(), f.bytes);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].b[12 + 4], 1);
  EXPECT_EQ(p[0].b[20], 0xAB);
  // No SOS marker, so there is no scan to send; the call still returns 0.
  std::vector<uint8_t> none = {0xFF, 0xD8, 0x00};
  f = Frame(none, out, 3);
  f.jpegSkipToScan = 1;
  EXPECT_EQ(RTPPACK_Process(r.h, &f), 0);
}

}  // namespace
