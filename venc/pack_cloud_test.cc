// The cloud-service PS of record 66 (chanMode 5) in the cloud pool: with an AES setting
// a key frame's slice and the audio go enciphered in their span (from the byte after the
// start code, the largest multiple of 16 up to 4,096 bytes) with PES scrambling '10';
// short parameter sets and other frames stay clear.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "venc/enc_param.h"
#include "venc/pack_svc_test_util.h"

namespace {

using packsvc::Nal;
using packsvc::TestFrame;

constexpr uint32_t kCloudRecord = 66;

struct Pes {
  uint8_t scrambling;  // PES_scrambling_control
  std::vector<uint8_t> payload;
};

// The PES of stream id `sid` in PS data.
std::vector<Pes> PesOf(const std::vector<uint8_t>& d, uint8_t sid) {
  std::vector<Pes> out;
  for (size_t i = 0; i + 9 <= d.size();) {
    if (d[i] || d[i + 1] || d[i + 2] != 1) {
      ++i;
      continue;
    }
    const uint8_t s = d[i + 3];
    if (s == 0xBA) {
      i += 14 + (d[i + 13] & 7);
      continue;
    }
    if (s < 0xBB) {
      i += 3;
      continue;
    }
    const size_t n = static_cast<size_t>(d[i + 4]) << 8 | d[i + 5];
    const size_t start = i + 9 + d[i + 8], end = i + 6 + n;
    if (end > d.size() || start > end) break;
    if (s == sid) out.push_back({static_cast<uint8_t>((d[i + 6] >> 4) & 3), {d.begin() + start, d.begin() + end}});
    i = end;
  }
  return out;
}

class CloudPack : public packsvc::PackSvcTest {
 protected:
  void SetUp() override {
    PackSvcTest::SetUp();
    dip_->korvan7AesCnt = 1;
    Start(0, 0, 0);
    RecPoolDesc& pool = dip_->korvanPool[0];
    pool.word[rec_pool::kBase / 4] = Ring(4u << 20);
    pool.word[rec_pool::kSize / 4] = 4u << 20;
    EncCtrl& e = encCtrl[kCloudRecord];
    e.bValid = 1;
    e.mainIdx = kCloudRecord;
    e.subIdx = kCloudRecord + 1;  // not in use: the main record carries the audio
    e.chanMode = ENC_MODE_CLOUD;
    e.encWidth = 352;
    e.encHeight = 288;
    e.inFps = 25;
    g_EncParam[kCloudRecord].streamType = kStreamVideoAudio;
    g_EncParam[kCloudRecord].frameRate = 25;
    ASSERT_EQ(CreateEncPackHandle(static_cast<int32_t>(kCloudRecord)), 0);
    for (int i = 0; i < 16; ++i) key_[i] = static_cast<uint8_t>(0x30 + 5 * i);
  }
  void SetAes(uint32_t streamBits) {
    EncAesSetting& s = EncAesWmRecord(kCloudRecord)->aesSetting;
    s = EncAesSetting{};
    s.enable = 1;
    s.streamBits = streamBits;
    std::memcpy(s.key, key_, 16);
  }
  std::vector<uint8_t> Pool() const { return Bytes(dip_->korvanPool[0]); }
  // `len` bytes of `clear` from `at` as the cipher gives them.
  std::vector<uint8_t> Enciphered(const std::vector<uint8_t>& clear, size_t at, uint32_t len) {
    uint8_t* buf = g_StreamPackBufs.aesBuf;
    std::memcpy(buf, clear.data() + at, len);
    EXPECT_EQ(AesEcbByPlatform(nullptr, key_, buf, buf, len), 0);
    return {buf, buf + len};
  }
  uint8_t key_[16];
};

TEST_F(CloudPack, KeyFrameSliceAndAudioEncipheredInTheirSpans) {
  SetAes(AES_KEY_FRAMES | AES_AUDIO);
  TestFrame key;
  key.nals = {Nal(0x67, 10, 3), Nal(0x68, 3, 9), Nal(0x65, 300, 5)};
  key.pts = 40000;
  StreamPack(static_cast<int32_t>(kCloudRecord), key.Stream(), 1);
  TestFrame other;
  other.nals = {Nal(0x41, 200, 7)};
  other.pts = 80000;
  StreamPack(static_cast<int32_t>(kCloudRecord), other.Stream(), 1);
  TestFrame audio;
  audio.nals = {std::vector<uint8_t>(100)};
  for (size_t i = 0; i < 100; ++i) audio.nals[0][i] = static_cast<uint8_t>(0x11 + 3 * i);
  audio.pts = 80000;
  StreamPack(static_cast<int32_t>(kCloudRecord), audio.Stream(), 0);

  const std::vector<uint8_t> ps = Pool();
  const std::vector<Pes> video = PesOf(ps, 0xE0);
  ASSERT_EQ(video.size(), 4u);
  // Parameter sets of fewer than 16 bytes after the start code stay clear.
  EXPECT_EQ(video[0].payload, key.nals[0]);
  EXPECT_EQ(video[1].payload, key.nals[1]);
  // The slice: 301 bytes after the start code, so 288 enciphered from byte 4 (the
  // header byte among them) and the last 13 clear.
  const std::vector<uint8_t>& idr = key.nals[2];
  const std::vector<uint8_t>& got = video[2].payload;
  ASSERT_EQ(got.size(), idr.size());
  EXPECT_EQ(video[2].scrambling, 2);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 4, idr.begin()));
  EXPECT_EQ(std::vector<uint8_t>(got.begin() + 4, got.begin() + 292), Enciphered(idr, 4, 288));
  EXPECT_TRUE(std::equal(got.begin() + 292, got.end(), idr.begin() + 292));
  // Other frames are never enciphered.
  EXPECT_EQ(video[3].scrambling, 0);
  EXPECT_EQ(video[3].payload, other.nals[0]);
  // Audio: 96 of its 100 bytes enciphered, the last 4 clear.
  const std::vector<Pes> au = PesOf(ps, 0xC0);
  ASSERT_EQ(au.size(), 1u);
  EXPECT_EQ(au[0].scrambling, 2);
  ASSERT_EQ(au[0].payload.size(), 100u);
  EXPECT_EQ(std::vector<uint8_t>(au[0].payload.begin(), au[0].payload.begin() + 96), Enciphered(audio.nals[0], 0, 96));
  EXPECT_TRUE(std::equal(au[0].payload.begin() + 96, au[0].payload.end(), audio.nals[0].begin() + 96));
}

// The cloud pool's key-frame index names the key frames (PS frame type 3), not the
// other video frames.
TEST_F(CloudPack, KeyIndexPointsAtTheKeyFrames) {
  RecPoolDesc& pool = dip_->korvanPool[0];
  std::vector<uint32_t> keyAt;
  for (int i = 0; i < 6; ++i) {
    TestFrame f;
    const bool key = i % 3 == 0;
    f.nals = key ? std::vector<std::vector<uint8_t>>{Nal(0x67, 10, 3), Nal(0x68, 3, 9), Nal(0x65, 300, 5)}
                 : std::vector<std::vector<uint8_t>>{Nal(0x41, 200, 7)};
    f.pts = 40000u * (i + 1);
    if (key) keyAt.push_back(pool.word[rec_pool::kWritePos / 4]);
    StreamPack(static_cast<int32_t>(kCloudRecord), f.Stream(), 1);
  }
  ASSERT_EQ(pool.word[rec_pool::kNextIndex / 4], keyAt.size());
  for (size_t k = 0; k < keyAt.size(); ++k)
    EXPECT_EQ(pool.word[(rec_pool::kKeyIndex + k * rec_pool::kKeyIndexEntryLen) / 4], keyAt[k]) << k;
}

// On viType 1 and 3 a key frame (PS frame type 3) that finds no room is refused at once;
// any other video frame waits for the reader. A reader that frees the room 100 ms
// later lets the waiting frame in and comes too late for the refused key frame.
TEST_F(CloudPack, KeyFrameWithoutRoomIsRefusedAtOnceOthersWait) {
  constexpr uint32_t kSize = 64u << 10, kUsed = 60000, kLen = 8000;
  RecPoolDesc& pool = dip_->korvanPool[0];
  pool.word[rec_pool::kSize / 4] = kSize;
  const std::vector<char> frame(kLen, 0x11);
  struct Case {
    uint32_t viType;
    uint32_t type;
    bool written;
  };
  for (const Case c : {Case{1, PS_FRAME_VIDEO_KEY, false}, Case{1, PS_FRAME_VIDEO, true},
                       Case{3, PS_FRAME_VIDEO_KEY, false}, Case{20, PS_FRAME_VIDEO_KEY, true}}) {
    SCOPED_TRACE(testing::Message() << "viType " << c.viType << " type " << c.type);
    dip_->viType = c.viType;
    pool.word[rec_pool::kReadPos / 4] = 0;
    pool.word[rec_pool::kWritePos / 4] = kUsed;  // 5,535 bytes free
    std::thread reader([&pool] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      __atomic_store_n(&pool.word[rec_pool::kReadPos / 4], kUsed, __ATOMIC_RELEASE);
    });
    const PoolFrameInfo info{{}, 0, 1, 0, 0, (kLen << 1) | 1};
    const int32_t r = SendStreamToKorvanPool(static_cast<int32_t>(kCloudRecord), frame.data(), kLen,
                                             static_cast<int32_t>(c.type), info);
    reader.join();
    EXPECT_EQ(r, c.written ? 0 : -1);
    EXPECT_EQ(pool.word[rec_pool::kWritePos / 4], c.written ? (kUsed + kLen) % kSize : kUsed);
  }
}

// The AES buffer serves enciphering only: without it clear frames still go into the
// pool, and a frame the setting selects is dropped with a line.
TEST_F(CloudPack, OnlyEncipheredFramesNeedTheAesBuffer) {
  StreamPackBufs& b = g_StreamPackBufs;
  uint8_t* aes = b.aesBuf;
  b.aesBuf = nullptr;  // its allocation failed at the start
  RecPoolDesc& pool = dip_->korvanPool[0];
  TestFrame key;
  key.nals = {Nal(0x67, 10, 3), Nal(0x68, 3, 9), Nal(0x65, 300, 5)};
  key.pts = 40000;
  StreamPack(static_cast<int32_t>(kCloudRecord), key.Stream(), 1);
  const uint32_t clear = pool.word[rec_pool::kWritePos / 4];
  EXPECT_GT(clear, 0u);
  ASSERT_EQ(PesOf(Pool(), 0xE0).size(), 3u);
  EXPECT_EQ(PesOf(Pool(), 0xE0)[2].payload, key.nals[2]);

  SetAes(AES_KEY_FRAMES);
  fflush(stdout);
  testing::internal::CaptureStdout();
  StreamPack(static_cast<int32_t>(kCloudRecord), key.Stream(), 1);
  fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(pool.word[rec_pool::kWritePos / 4], clear);
  EXPECT_NE(out.find("chan=66 cloud frame dropped: no AES buffer"), std::string::npos) << out;
  b.aesBuf = aes;
  EncAesWmRecord(kCloudRecord)->aesSetting = EncAesSetting{};
}

// Without the audio bit only the key frame is enciphered; without a setting nothing.
TEST_F(CloudPack, SettingSelectsWhatIsEnciphered) {
  for (bool withSetting : {true, false}) {
    SCOPED_TRACE(withSetting);
    if (withSetting) SetAes(AES_KEY_FRAMES);
    const uint32_t before = dip_->korvanPool[0].word[rec_pool::kWritePos / 4];
    TestFrame key;
    key.nals = {Nal(0x67, 10, 3), Nal(0x68, 3, 9), Nal(0x65, 300, 5)};
    key.pts = 40000;
    StreamPack(static_cast<int32_t>(kCloudRecord), key.Stream(), 1);
    TestFrame audio;
    audio.nals = {std::vector<uint8_t>(100, 0x5A)};
    StreamPack(static_cast<int32_t>(kCloudRecord), audio.Stream(), 0);
    std::vector<uint8_t> ps = Pool();
    ps.erase(ps.begin(), ps.begin() + before);
    const std::vector<Pes> video = PesOf(ps, 0xE0), au = PesOf(ps, 0xC0);
    ASSERT_EQ(video.size(), 3u);
    ASSERT_EQ(au.size(), 1u);
    EXPECT_EQ(video[2].scrambling, withSetting ? 2 : 0);
    EXPECT_EQ(video[2].payload == key.nals[2], !withSetting);
    EXPECT_EQ(au[0].scrambling, 0);
    EXPECT_EQ(au[0].payload, audio.nals[0]);
    EncAesWmRecord(kCloudRecord)->aesSetting = EncAesSetting{};
  }
}

}  // namespace
