// Our PS, TS and RTP output read back by independent tools: ffprobe and ffmpeg for the
// program and transport streams, tshark for RTP written into a pcap.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>

#include "venc/pack/pack_drivers.h"

namespace {

using packtest::EsFrame;
using packtest::Sh;

enum Audio { kNoAudio, kAac, kAlaw };

struct Case {
  int w, h, frames, gop;
  Audio audio;
};

// A stream type the muxers write for the audio, and what ffprobe calls it. ffmpeg knows
// no G.711 stream type of 13818-1 (0x90 and 0x91 are private), so with A-law only the
// video is decoded; AAC (the camera records' 0x0F) is read and decoded whole.
constexpr uint8_t kAudioType[] = {0, 0x0F, 0x90};

std::string Name(const Case& c) {
  return std::to_string(c.w) + "x" + std::to_string(c.h) + "_g" + std::to_string(c.gop) +
         (c.audio == kAac ? "_aac" : c.audio == kAlaw ? "_alaw" : "");
}

class PackInterop : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    for (const char* t : {"ffmpeg", "ffprobe"})
      if (!packtest::HaveTool(t)) GTEST_SKIP() << t << " not installed";
    dir_ = packtest::TempDir();
    const Case& c = GetParam();
    frames_ = packtest::EncodeH264(dir_, c.w, c.h, c.frames, c.gop);
    if (frames_.empty()) GTEST_SKIP() << "ffmpeg cannot encode H.264 (libx264) here";
    ASSERT_EQ(static_cast<int>(frames_.size()), c.frames);
    ASSERT_TRUE(frames_[0].key);
    if (c.audio == kAlaw) {
      audio_ = packtest::EncodeAlaw(dir_, c.frames);
      ASSERT_EQ(static_cast<int>(audio_.size()), c.frames);
      for (size_t i = 0; i < audio_.size(); ++i) audioPts_.push_back(i * packtest::kFrame45k);
    } else if (c.audio == kAac) {
      audio_ = packtest::EncodeAac(dir_, c.frames * 0.04);
      ASSERT_GT(audio_.size(), 2u);
      for (size_t i = 0; i < audio_.size(); ++i) audioPts_.push_back(i * 2880);  // 64 ms
    }
    // Only the audio up to the last video frame is packed.
    const uint32_t lastVideo = (c.frames - 1) * packtest::kFrame45k;
    while (!audioPts_.empty() && audioPts_.back() > lastVideo) {
      audioPts_.pop_back();
      audio_.pop_back();
    }
  }
  void TearDown() override {
    if (!dir_.empty() && !HasFailure()) Sh("rm -rf " + dir_);
  }

  // Size, frame count and PTS step of the video stream, and a silent decode.
  void CheckWithFfprobe(const std::string& file, const char* format, bool allowMissingSecond) {
    const Case& c = GetParam();
    int rc = 0;
    std::string fmt = Sh("ffprobe -v error -show_entries format=format_name -of csv=p=0 " + file, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(fmt.find(format), std::string::npos) << fmt;
    std::string vs = Sh("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                        "stream=codec_name,width,height,nb_read_frames -of csv=p=0 " + file);
    // The first line that names the codec (a transport stream lists the stream under its
    // program too; with A-law, ffmpeg's guess of MPEG audio logs a complaint first).
    vs = vs.substr(vs.find("h264"));
    vs = vs.substr(0, vs.find('\n') + 1);
    EXPECT_EQ(vs, "h264," + std::to_string(c.w) + "," + std::to_string(c.h) + "," +
                      std::to_string(c.frames) + "\n");
    std::istringstream pts(Sh("ffprobe -v error -select_streams v:0 -show_entries packet=pts "
                              "-of csv=p=0 " + file));
    std::vector<std::string> v;
    for (std::string line; std::getline(pts, line);)
      if (!line.empty() && line[0] != '[') v.push_back(line.substr(0, line.find(',')));
    ASSERT_EQ(static_cast<int>(v.size()), c.frames);
    // ffmpeg's H.264 parser does not hand the PTS of the second frame's delimiter PES on
    // to that frame in a program stream (it reports N/A there); every other frame
    // carries its own PTS, 3,600 apart.
    int missing = 0;
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i] == "N/A" && allowMissingSecond && i == 1) {
        ++missing;
        continue;
      }
      EXPECT_EQ(v[i], std::to_string(3600 * i)) << "packet " << i;
    }
    EXPECT_LE(missing, 1);
    if (c.audio == kAac) {
      std::string as = Sh("ffprobe -v error -select_streams a:0 -count_packets -show_entries "
                          "stream=codec_name,sample_rate,nb_read_packets -of csv=p=0 " + file);
      as = as.substr(0, as.find('\n') + 1);
      EXPECT_EQ(as, "aac,16000," + std::to_string(audio_.size()) + "\n");
    }
    const std::string map = c.audio == kAlaw ? " -map 0:v" : "";
    std::string err = Sh("ffmpeg -nostdin -v error -i " + file + map + " -f null -", &rc);
    EXPECT_EQ(rc, 0);
    if (c.audio == kAlaw) {
      // ffmpeg's probe takes the A-law PES of a program stream for MPEG audio and says
      // so while it reads the header; nothing else may be printed.
      std::istringstream in(err);
      std::string rest;
      for (std::string line; std::getline(in, line);)
        if (line.find("[mp2 @") != 0) rest += line + "\n";
      err = rest;
    }
    EXPECT_EQ(err, "");
  }

  std::string dir_;
  std::vector<EsFrame> frames_;
  std::vector<std::vector<uint8_t>> audio_;
  std::vector<uint32_t> audioPts_;
};

// Packs video and audio in time order with the given packer.
template <typename P>
void Interleave(P& p, const std::vector<EsFrame>& frames,
                const std::vector<std::vector<uint8_t>>& audio, const std::vector<uint32_t>& apts,
                packtest::Out& out) {
  size_t a = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const uint32_t pts = static_cast<uint32_t>(i) * packtest::kFrame45k;
    ASSERT_EQ(p.Video(out, frames[i], pts, static_cast<uint32_t>(i)), kPackOk);
    for (; a < audio.size() && apts[a] <= pts; ++a) ASSERT_EQ(p.Audio(out, audio[a], apts[a]), kPackOk);
  }
}

TEST_P(PackInterop, ProgramStreamReadByFfprobe) {
  const Case& c = GetParam();
  packtest::PsPacker ps(c.w, c.h, c.audio != kNoAudio, kAudioType[c.audio]);
  packtest::Out out(64 << 20);
  Interleave(ps, frames_, audio_, audioPts_, out);
  std::vector<uint8_t> bytes = out.Bytes();
  bytes.insert(bytes.end(), {0x00, 0x00, 0x01, 0xB9});  // MPEG_program_end_code
  const std::string file = dir_ + "/out.ps";
  packtest::WriteFile(file, bytes);
  CheckWithFfprobe(file, "mpeg", true);
}

TEST_P(PackInterop, TransportStreamReadByFfprobe) {
  const Case& c = GetParam();
  packtest::TsPacker ts(c.audio != kNoAudio, kAudioType[c.audio]);
  packtest::Out out(64 << 20);
  Interleave(ts, frames_, audio_, audioPts_, out);
  const std::string file = dir_ + "/out.ts";
  packtest::WriteFile(file, out.Bytes());
  CheckWithFfprobe(file, "mpegts", false);
}

// The length-prefixed packets of the packetizer as UDP datagrams (127.0.0.1:5004 to
// 127.0.0.1:5004) in a pcap of raw IPv4 (link type 101).
std::vector<uint8_t> ToPcap(const std::vector<uint8_t>& rtp, std::vector<std::vector<uint8_t>>* pkts) {
  std::vector<uint8_t> f;
  auto le32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto le16 = [&](uint16_t v) { f.push_back(v & 0xFF); f.push_back(v >> 8); };
  le32(0xA1B2C3D4);
  le16(2);
  le16(4);
  le32(0);
  le32(0);
  le32(65535);
  le32(101);
  size_t pos = 0;
  uint32_t n = 0;
  while (pos + 4 <= rtp.size()) {
    const uint32_t len = static_cast<uint32_t>(rtp[pos]) << 24 | rtp[pos + 1] << 16 | rtp[pos + 2] << 8 | rtp[pos + 3];
    std::vector<uint8_t> pkt(rtp.begin() + pos + 4, rtp.begin() + pos + 4 + len);
    pos += 4 + len;
    const uint32_t ipLen = 20 + 8 + len;
    uint8_t ip[28] = {0x45, 0, static_cast<uint8_t>(ipLen >> 8), static_cast<uint8_t>(ipLen), 0, 0, 0x40, 0, 64, 17, 0, 0,
                      127, 0, 0, 1, 127, 0, 0, 1, 0x13, 0x8C, 0x13, 0x8C,
                      static_cast<uint8_t>((8 + len) >> 8), static_cast<uint8_t>(8 + len), 0, 0};
    uint32_t sum = 0;
    for (int i = 0; i < 20; i += 2) sum += ip[i] << 8 | ip[i + 1];
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    ip[10] = static_cast<uint8_t>(~sum >> 8);
    ip[11] = static_cast<uint8_t>(~sum);
    le32(n / 25);  // 25 packets a second is as good a clock as any
    le32((n % 25) * 40000);
    le32(ipLen);
    le32(ipLen);
    f.insert(f.end(), ip, ip + 28);
    f.insert(f.end(), pkt.begin(), pkt.end());
    pkts->push_back(std::move(pkt));
    ++n;
  }
  return f;
}

// tshark's bytes field, with or without ':' between the bytes.
std::vector<uint8_t> Hex(const std::string& h) {
  std::string digits;
  for (char ch : h)
    if (std::isxdigit(static_cast<unsigned char>(ch))) digits += ch;
  std::vector<uint8_t> v;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    v.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return v;
}

TEST_P(PackInterop, RtpDissectedByTshark) {
  if (!packtest::HaveTool("tshark")) GTEST_SKIP() << "tshark not installed";
  const Case& c = GetParam();
  for (uint32_t maxPacket : {7988u, 988u}) {
    SCOPED_TRACE(maxPacket);
    packtest::RtpPacker rtp(maxPacket, c.w, c.h);
    packtest::Out out(64 << 20);
    uint32_t sinceKey = 0;
    size_t a = 0;
    std::vector<size_t> frameEndPacket;  // index of each video frame's last packet
    std::vector<std::vector<uint8_t>> ours;
    for (size_t i = 0; i < frames_.size(); ++i) {
      const uint32_t pts = static_cast<uint32_t>(i) * packtest::kFrame45k;
      sinceKey = frames_[i].key ? 0 : sinceKey + 1;
      ASSERT_EQ(rtp.Video(out, frames_[i], pts, static_cast<uint32_t>(i), sinceKey), kPackOk);
      if (c.audio == kAlaw) {
        for (; a < audio_.size() && audioPts_[a] <= pts; ++a)
          ASSERT_EQ(rtp.Audio(out, audio_[a], audioPts_[a]), kPackOk);
      }
    }
    const std::string file = dir_ + "/out" + std::to_string(maxPacket) + ".pcap";
    packtest::WriteFile(file, ToPcap(out.Bytes(), &ours));
    int rc = 0;
    std::string fields = Sh("tshark -r " + file + " -d udp.port==5004,rtp -T fields -E separator=, "
                            "-e rtp.version -e rtp.p_type -e rtp.marker -e rtp.seq -e rtp.timestamp "
                            "-e rtp.ssrc -e rtp.ext -e rtp.padding -e rtp.payload", &rc, false);
    ASSERT_EQ(rc, 0) << fields;
    std::istringstream in(fields);
    std::map<int, int> lastSeq;
    std::vector<uint8_t> es;
    int videoFrames = 0, info = 0, audio = 0, fuOpen = 0;
    size_t k = 0;
    for (std::string line; std::getline(in, line); ++k) {
      ASSERT_LT(k, ours.size());
      std::vector<std::string> f;
      std::stringstream ls(line);
      for (std::string x; std::getline(ls, x, ',');) f.push_back(x);
      f.resize(9);
      const std::vector<uint8_t>& p = ours[k];
      EXPECT_EQ(f[0], "2");
      const int pt = std::stoi(f[1]);
      EXPECT_EQ(pt, p[1] & 0x7F);
      const bool marker = f[2] == "1" || f[2] == "True";
      EXPECT_EQ(marker, (p[1] & 0x80) != 0);
      const int seq = std::stoi(f[3]);
      if (lastSeq.count(pt)) {
        EXPECT_EQ(seq, (lastSeq[pt] + 1) & 0xFFFF) << "pt " << pt;
      }
      lastSeq[pt] = seq;
      EXPECT_EQ(f[5], "0x55667788");
      const uint32_t ts = static_cast<uint32_t>(std::stoul(f[4]));
      EXPECT_EQ(ts % 3600, 0u);
      EXPECT_EQ(p.size() % 4, 0u);
      EXPECT_LE(p.size(), maxPacket);
      if (pt == 112) {
        // Information packets at every key frame: marker set, the extension holds the
        // descriptors, no payload.
        ++info;
        EXPECT_TRUE(marker);
        EXPECT_TRUE(f[6] == "1" || f[6] == "True");
        EXPECT_EQ(ts, videoFrames * 3600u);
        continue;
      }
      if (pt == 8) {
        ++audio;
        EXPECT_TRUE(marker);
        continue;
      }
      ASSERT_EQ(pt, 96);
      EXPECT_EQ(ts, videoFrames * 3600u);
      const std::vector<uint8_t> pl = Hex(f[8]);
      ASSERT_GE(pl.size(), 2u);
      const uint8_t type = pl[0] & 0x1F;
      if (type == 28) {
        const uint8_t fuh = pl[1];
        if (fuh & 0x80) {
          EXPECT_EQ(fuOpen, 0);
          es.insert(es.end(), {0, 0, 0, 1, static_cast<uint8_t>((pl[0] & 0xE0) | (fuh & 0x1F))});
          fuOpen = 1;
        }
        EXPECT_EQ(fuOpen, 1);
        es.insert(es.end(), pl.begin() + 2, pl.end());
        if (fuh & 0x40) fuOpen = 0;
        EXPECT_EQ(marker, fuOpen == 0 && marker);
      } else {
        EXPECT_EQ(fuOpen, 0);
        EXPECT_LE(type, 23);
        es.insert(es.end(), {0, 0, 0, 1});
        es.insert(es.end(), pl.begin(), pl.end());
      }
      if (marker) ++videoFrames;
    }
    EXPECT_EQ(k, ours.size());
    EXPECT_EQ(videoFrames, c.frames);
    int keys = 0;
    for (const EsFrame& fr : frames_) keys += fr.key;
    EXPECT_EQ(info, 2 * keys);
    if (c.audio == kAlaw) {
      EXPECT_EQ(audio, static_cast<int>(audio_.size()));
    }
    // The depacketized stream decodes, frame for frame.
    const std::string h264 = dir_ + "/depack" + std::to_string(maxPacket) + ".h264";
    packtest::WriteFile(h264, es);
    std::string err = Sh("ffmpeg -nostdin -v error -i " + h264 + " -f null -", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(err, "");
    std::string n = Sh("ffprobe -v error -count_frames -show_entries stream=width,height,nb_read_frames "
                       "-of csv=p=0 " + h264);
    EXPECT_EQ(n, std::to_string(c.w) + "," + std::to_string(c.h) + "," + std::to_string(c.frames) + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, PackInterop,
                         ::testing::Values(Case{352, 288, 40, 12, kAac},
                                           Case{640, 480, 30, 25, kNoAudio},
                                           Case{1280, 720, 30, 10, kAlaw},
                                           Case{1920, 1080, 20, 8, kAac},
                                           Case{176, 144, 12, 1, kNoAudio}),
                         [](const auto& info) { return Name(info.param); });

}  // namespace
