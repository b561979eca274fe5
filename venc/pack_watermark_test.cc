// The watermark block in the PS and RTP streams: due by the record's settings, after
// the frame's video, and with the bytes worked out here independently (the sample,
// its CRC, OpenSSL's AES-128-ECB).
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/sys_time.h"
#include "venc/pack/crc32.h"
#include "venc/pack/priv_frame.h"
#include "venc/pack_svc_test_util.h"

namespace {

using packsvc::Nal;
using packsvc::TestFrame;

using Buf = std::vector<uint8_t>;

constexpr uint8_t kCheck[12] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB};

Buf Aes128Ecb(const uint8_t key[16], const Buf& in, bool encrypt) {
  Buf out(in.size() + 16);
  int n = 0, m = 0;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
  EVP_CipherFinal_ex(ctx, out.data() + n, &m);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<size_t>(n + m));
  return out;
}

// The test frames: SPS (15 bytes), PPS (8), then the slice, whose header byte is at 27.
TestFrame Frame(bool key, uint64_t pts) {
  TestFrame f;
  if (key) f.nals = {Nal(0x67, 10, 3), Nal(0x68, 3, 9)};
  f.nals.push_back(Nal(key ? 0x65 : 0x41, 200, key ? 5 : 77));
  f.pts = pts;
  return f;
}

// The check block (the key) of a frame, from the frame as it was packed.
Buf ExpectedKey(const TestFrame& f) {
  Buf run;
  for (const auto& n : f.nals) run.insert(run.end(), n.begin(), n.end());
  const size_t hdr = f.nals.size() > 1 ? 27 : 4;
  Buf sample(run.begin() + hdr, run.begin() + hdr + 32);
  sample.insert(sample.end(), run.end() - 32, run.end());
  const uint32_t crc = Crc32Mpeg2(sample.data(), sample.size());
  Buf key(kCheck, kCheck + 12);
  for (int i = 0; i < 4; ++i) key.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return key;
}

Buf ExpectedFrame(const uint8_t text[64], uint32_t packedTime) {
  Buf frame = {'T', 'V', 'R', 'X', 'O', 0};
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<uint8_t>(packedTime >> (8 * i)));
  frame.insert(frame.end(), text + 4, text + 64);
  frame.insert(frame.end(), 10, 0xFF);
  return frame;
}

Buf ExpectedHead(uint32_t counter) {
  return {0x00, 0x02, 0x00, 0x17, 0x00, 0x02, 0x80, static_cast<uint8_t>(counter >> 24),
          static_cast<uint8_t>(counter >> 16), 0xFF, static_cast<uint8_t>(counter >> 8),
          static_cast<uint8_t>(counter), 0xE0, 0xF1, 0xF0, 0x50};
}

Buf ExpectedBlock(const TestFrame& f, const uint8_t text[64], uint32_t packedTime, uint32_t counter) {
  Buf block = ExpectedHead(counter);
  const Buf enc = Aes128Ecb(ExpectedKey(f).data(), ExpectedFrame(text, packedTime), true);
  block.insert(block.end(), enc.begin(), enc.end());
  return block;
}

uint32_t PackedNow() {
  SysTime t{};
  GetSysTime(&t);
  return PackDateTime({t.year, t.month, t.day, t.hour, t.minute, t.second, 0});
}

bool Contains(const Buf& hay, const Buf& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

class WaterMark : public packsvc::PackSvcTest {
 protected:
  void UseChannel(uint32_t packetType, uint32_t sendMask, bool on) {
    Start(0, packetType);
    LocalRecord(0, kStreamVideo);
    RecPool(0);
    net_ = &NetPool(0);
    for (int i = 0; i < 64; ++i) text_[i] = static_cast<uint8_t>('a' + i % 26);
    uint32_t param = 0;
    ASSERT_EQ(HostSetWaterMark(0, &param, text_), 0);
    uint8_t info[48] = {};
    info[4] = static_cast<uint8_t>(sendMask);
    info[12] = 12;
    std::memcpy(info + 16, kCheck, 12);
    ASSERT_EQ(HostSetWaterMarkInfo(0, &param, info), 0);
    encCtrl[0].bWaterMark = on;
  }
  uint8_t text_[64];
  NetPoolDesc* net_ = nullptr;
  uint32_t before_ = 0, after_ = 0;
};

struct PsCase {
  uint32_t mask;
  bool on;
  bool want[3];  // other, key, other frame
};

class WaterMarkPs : public WaterMark, public testing::WithParamInterface<PsCase> {};

// PS with the record head in the net pool: the block is the last private PES of each
// frame that is due, and no other frame carries one.
TEST_P(WaterMarkPs, FrameEndsWithTheBlockWhenDue) {
  const PsCase& c = GetParam();
  UseChannel(0x41, c.mask, c.on);
  TestFrame frames[3] = {Frame(false, 40000), Frame(true, 80000), Frame(false, 120000)};
  for (TestFrame& f : frames) StreamPack(0, f.Stream(), 1);
  const Buf pool = Bytes(*net_);
  const Buf pesBd = {0, 0, 1, 0xBD}, pesE0 = {0, 0, 1, 0xE0};
  size_t off = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_LE(off + kRecordHeadSize, pool.size());
    uint32_t len, packedTime;
    std::memcpy(&len, pool.data() + off + 8, 4);
    std::memcpy(&packedTime, pool.data() + off + 16, 4);
    ASSERT_LE(off + kRecordHeadSize + len, pool.size());
    const Buf rec(pool.begin() + off + kRecordHeadSize, pool.begin() + off + kRecordHeadSize + len);
    off += kRecordHeadSize + len;
    EXPECT_EQ(Contains(rec, pesBd), c.want[i]) << "frame " << i;
    if (!c.want[i]) continue;
    const Buf block = ExpectedBlock(frames[i], text_, packedTime, i);
    ASSERT_GE(rec.size(), block.size());
    EXPECT_TRUE(std::equal(block.begin(), block.end(), rec.end() - block.size())) << "frame " << i;
    // Behind the frame's video, in the private stream.
    const auto bd = std::search(rec.begin(), rec.end(), pesBd.begin(), pesBd.end());
    EXPECT_EQ(std::search(bd, rec.end(), pesE0.begin(), pesE0.end()), rec.end());
  }
  EXPECT_EQ(off, pool.size());
}

INSTANTIATE_TEST_SUITE_P(Masks, WaterMarkPs,
                         testing::Values(PsCase{1, true, {false, true, false}}, PsCase{2, true, {true, false, true}},
                                         PsCase{3, true, {true, true, true}},
                                         PsCase{3, false, {false, false, false}}));

// RTP: the block goes as one private packet (payload type 112) right behind the
// last packet of the key frame, with the frame's timestamp.
TEST_F(WaterMark, RtpKeyFrameIsFollowedByThePrivateBlock) {
  UseChannel(0x04, 1, true);
  TestFrame frames[2] = {Frame(true, 80000), Frame(false, 120000)};
  before_ = PackedNow();
  for (TestFrame& f : frames) StreamPack(0, f.Stream(), 1);
  after_ = PackedNow();
  struct Packet {
    uint32_t pt, ts;
    bool marker;
    Buf bytes;
  };
  std::vector<Packet> packets;
  const Buf pool = Bytes(*net_);
  for (size_t off = 0; off + 16 <= pool.size();) {
    ASSERT_EQ(pool[off], 0x03);
    const uint32_t total = pool[off + 2] | pool[off + 3] << 8;
    const uint8_t* r = pool.data() + off + 4;
    packets.push_back({r[1] & 0x7Fu, static_cast<uint32_t>(r[4] << 24 | r[5] << 16 | r[6] << 8 | r[7]),
                       (r[1] & 0x80) != 0, Buf(r, r + total - 4)});
    off += (total + 3) & ~3u;
  }
  const Buf head = ExpectedHead(0);
  size_t wm = packets.size();
  for (size_t i = 0; i < packets.size(); ++i)
    if (packets[i].pt == kRtpPrivPt && Contains(packets[i].bytes, head)) wm = i;
  ASSERT_LT(wm, packets.size());
  ASSERT_GT(wm, 0u);
  EXPECT_EQ(packets[wm - 1].pt, 96u);
  EXPECT_TRUE(packets[wm - 1].marker);  // the key frame's last video packet
  EXPECT_EQ(packets[wm].ts, packets[wm - 1].ts);
  EXPECT_EQ(packets[wm].ts, 80000u * 9 / 100);
  for (size_t i = wm + 1; i < packets.size(); ++i) {
    EXPECT_NE(packets[i].ts, packets[wm].ts);
    EXPECT_NE(packets[i].pt, kRtpPrivPt);
  }
  // The frame deciphers with the check block of the key frame's content, and carries
  // the time of its packing.
  const Buf& p = packets[wm].bytes;
  const auto at = std::search(p.begin(), p.end(), head.begin(), head.end()) + 16;
  ASSERT_GE(p.end() - at, 80);
  const Buf plain = Aes128Ecb(ExpectedKey(frames[0]).data(), Buf(at, at + 80), false);
  uint32_t packedTime = 0;
  std::memcpy(&packedTime, plain.data() + 6, 4);
  EXPECT_TRUE(packedTime == before_ || packedTime == after_) << std::hex << packedTime;
  EXPECT_EQ(plain, ExpectedFrame(text_, packedTime));
}

}  // namespace
