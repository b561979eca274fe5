// RTP streams made by ffmpeg (H.264 with STAP-A and FU-A, RTP/JPEG 4:2:0 and 4:2:2),
// wrapped in the camera packet prefix and fed through an input ring in pieces, are
// unpacked into access units that decode to the pictures ffmpeg decodes from the source.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "vdec/demux/ipc_prefix.h"
#include "vdec/demux/rtp_unpack_test_util.h"
#include "venc/pack/pack_test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;
using packtest::HaveTool;
using packtest::ReadFile;
using packtest::Sh;
using packtest::WriteFile;

// The RTP packets that ffmpeg sends to a loopback port (RTCP, sent to the same port,
// left out), in the order they arrive.
std::vector<Bytes> CaptureRtp(const std::string& input) {
  std::vector<Bytes> packets;
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return packets;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t alen = sizeof a;
  int rcvbuf = 16 << 20;
  timeval tv{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &alen) != 0) {
    close(fd);
    return packets;
  }
  const std::string port = std::to_string(ntohs(a.sin_port));
  const std::string cmd = "ffmpeg -nostdin -v error " + input + " -f rtp 'rtp://127.0.0.1:" + port +
                          "?pkt_size=1200&rtcpport=" + port + "' >/dev/null 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  uint8_t buf[65536];
  for (int i = 0; i < 200000; ++i) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    const uint32_t pt = buf[1] & 0x7F;
    if (n >= 12 && !(pt >= 72 && pt <= 76)) packets.emplace_back(buf, buf + n);
  }
  if (p) pclose(p);
  close(fd);
  return packets;
}

// Each packet behind the camera prefix: mostly short, every fifth long, and a padding
// zero behind every seventh packet that ends at an offset that is not a multiple of 4
// (the ring is written from a multiple of 4).
Bytes Prefixed(const std::vector<Bytes>& packets) {
  Bytes ring;
  for (size_t i = 0; i < packets.size(); ++i) {
    const Bytes& p = packets[i];
    if (i % 5 == 4) ring.insert(ring.end(), {0x88, 0x77, 0x66, 0x55});
    ring.insert(ring.end(), {0x03, 0x00, static_cast<uint8_t>(p.size() >> 8),
                             static_cast<uint8_t>(p.size())});
    ring.insert(ring.end(), p.begin(), p.end());
    if (i % 7 == 6 && ring.size() % 4 != 0) ring.push_back(0);
  }
  return ring;
}

struct Frames {
  std::vector<Bytes> frames;
  int gaps = 0;
  int refused = 0;
};

// The camera path in miniature: packet search, unpacking, frames closed by the marker.
Frames Unpack(const Bytes& stream, uint32_t streamType, uint32_t videoPt, uint32_t seed) {
  demuxtest::Lcg rng(seed);
  demuxtest::TestRing ring(65536, 16384, 4 * rng.In(0, 16383));  // the host writes from 4k on
  demuxtest::Unpacker u(streamType, videoPt, 8);
  Frames r;
  Bytes frame;
  int32_t pending = -1;
  auto take = [&](int32_t res) {
    if (res != kDemuxOk) {
      ++r.refused;
      return;
    }
    if (u.pkt.status == static_cast<uint32_t>(kDemuxErrGap)) ++r.gaps;
    if (u.pkt.payloadType != videoPt) return;
    frame.insert(frame.end(), u.pkt.out, u.pkt.out + u.pkt.outLen);
    if (u.pkt.marker) {
      r.frames.push_back(std::move(frame));
      frame.clear();
    }
  };
  auto step = [&] { demuxtest::RunPackets(&ring.in, u, pending, take); };
  demuxtest::Pump(ring, stream, [&] { return rng.In(1, 3000); }, step, 0);
  return r;
}

std::string FrameMd5(const std::string& args) {
  int rc = 0;
  std::string out = Sh("ffmpeg -nostdin -v error " + args + " -f framemd5 -", &rc, false);
  std::string hashes;
  for (size_t p = 0; p < out.size();) {
    size_t e = out.find('\n', p);
    std::string line = out.substr(p, e - p);
    if (!line.empty() && line[0] != '#') hashes += line.substr(line.rfind(',') + 1) + "\n";
    if (e == std::string::npos) break;
    p = e + 1;
  }
  return rc == 0 ? hashes : "";
}

class RtpInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    dir_ = packtest::TempDir();
  }
  void TearDown() override {
    if (!dir_.empty() && !std::getenv("DEMUX_KEEP")) Sh("rm -rf " + dir_);
  }
  std::string dir_;
};

TEST_F(RtpInterop, H264FromFfmpegDecodesToTheSourcePictures) {
  const std::string src = dir_ + "/src.h264";
  int rc = 0;
  Sh("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=352x288:rate=25 -frames:v 30 "
     "-c:v libx264 -preset veryfast -g 12 -bf 2 -pix_fmt yuv420p -f h264 " + src, &rc);
  ASSERT_EQ(rc, 0);
  std::vector<Bytes> packets = CaptureRtp("-re -f h264 -i " + src + " -c:v copy");
  ASSERT_GT(packets.size(), 30u);
  bool sawStap = false, sawFuA = false;
  for (const Bytes& p : packets) {
    sawStap |= (p[12] & 0x1F) == 24;
    sawFuA |= (p[12] & 0x1F) == 28;
  }
  EXPECT_TRUE(sawStap);
  EXPECT_TRUE(sawFuA);
  for (uint32_t seed : {1u, 2u}) {
    Frames f = Unpack(Prefixed(packets), STREAM_TYPE_VIDEO_H264, 96, seed);
    EXPECT_EQ(f.frames.size(), 30u);
    EXPECT_EQ(f.gaps, 0);
    EXPECT_EQ(f.refused, 0);
    Bytes es;
    for (const Bytes& fr : f.frames) es.insert(es.end(), fr.begin(), fr.end());
    WriteFile(dir_ + "/out.h264", es);
    const std::string want = FrameMd5("-f h264 -i " + src);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(FrameMd5("-f h264 -i " + dir_ + "/out.h264"), want);
  }
}

// JPEG frames: 4:2:0 from ffmpeg's encoder; 4:2:2 (luminance 2x1, the layout RTP/JPEG
// type 0 describes) from cjpeg, as ffmpeg's encoder lays its 4:2:2 out otherwise.
void CheckJpeg(const std::string& dir, bool yuv422) {
  const std::string src = dir + "/src.mjpg";
  int rc = 0;
  if (!yuv422) {
    Sh("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 8 "
       "-c:v mjpeg -huffman default -q:v 4 -pix_fmt yuvj420p -f mjpeg " + src, &rc);
  } else {
    if (!HaveTool("cjpeg")) GTEST_SKIP() << "cjpeg missing";
    Sh("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 8 " +
       dir + "/p%d.ppm && for i in 1 2 3 4 5 6 7 8; do cjpeg -sample 2x1 -quality 80 " + dir +
       "/p$i.ppm; done > " + src, &rc);
  }
  ASSERT_EQ(rc, 0);
  const uint8_t wantType = yuv422 ? 0 : 1;
  std::vector<Bytes> packets = CaptureRtp("-re -f mjpeg -i " + src + " -c:v copy");
  ASSERT_GT(packets.size(), 8u);
  EXPECT_EQ(packets[0][1] & 0x7F, 26);
  EXPECT_EQ(packets[0][12 + 4], wantType);
  Frames f = Unpack(Prefixed(packets), STREAM_TYPE_VIDEO_MJPG, 26, 7);
  ASSERT_EQ(f.frames.size(), 8u);
  EXPECT_EQ(f.refused, 0);
  EXPECT_EQ(f.gaps, 0);
  Bytes all;
  for (size_t i = 0; i < f.frames.size(); ++i) {
    const Bytes& jpg = f.frames[i];
    all.insert(all.end(), jpg.begin(), jpg.end());
    const std::string name = dir + "/f" + std::to_string(i) + ".jpg";
    WriteFile(name, jpg);
    if (HaveTool("djpeg")) {
      std::string ppm = Sh("djpeg -ppm " + name + " | head -c 16", &rc, false);
      EXPECT_EQ(rc, 0) << name;
      EXPECT_EQ(ppm.substr(0, 11), "P6\n320 240\n") << name;
    }
  }
  WriteFile(dir + "/out.mjpg", all);
  const std::string want = FrameMd5("-f mjpeg -i " + src);
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(FrameMd5("-f mjpeg -i " + dir + "/out.mjpg"), want);
}

TEST_F(RtpInterop, Jpeg420FromFfmpegDecodesToTheSourcePictures) { CheckJpeg(dir_, false); }
TEST_F(RtpInterop, Jpeg422FromFfmpegDecodesToTheSourcePictures) { CheckJpeg(dir_, true); }

}  // namespace
