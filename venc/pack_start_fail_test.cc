// Buffers that the stream-pack start could not get: the channels that need them pack
// nothing (with a line saying why) instead of writing through a missing buffer, and a
// frame the host wants enciphered never goes out in the clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/wire/le.h"
#include "platform/mpi_sys_calls.h"
#include "venc/pack_svc_test_util.h"

namespace {

using packsvc::Nal;
using packsvc::TestFrame;

TestFrame KeyFrame() {
  TestFrame f;
  f.nals = {Nal(0x67, 10, 3), Nal(0x68, 3, 9), Nal(0x65, 300, 5)};
  f.pts = 40000;
  return f;
}

class PackStartFail : public packsvc::PackSvcTest {
 protected:
  // Packs one key frame of record 0 and returns what the chip printed.
  std::string PackOne() {
    TestFrame f = KeyFrame();
    fflush(stdout);
    testing::internal::CaptureStdout();
    StreamPack(0, f.Stream(), 1);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
};

// Packet types: PS, TS and RTP, each with the net pool as its destination.
TEST_F(PackStartFail, MissingPackBuffersLeaveTheChannelSilent) {
  for (uint32_t packetType : {0x41u, 0x02u, 0x04u}) {
    SCOPED_TRACE(packetType);
    Start(0, packetType);
    LocalRecord(0, kStreamVideo);
    RecPool(0);
    NetPoolDesc& net = NetPool(0);
    // As if both allocations of the start had failed.
    StreamPackBufs& b = g_StreamPackBufs;
    delete[] b.packBuf;
    delete[] b.frameBuf;
    b.packBuf = b.frameBuf = nullptr;
    const std::string out = PackOne();
    EXPECT_EQ(net.writePos, 0u);
    EXPECT_NE(out.find("no pack buffer, frame dropped"), std::string::npos) << out;
  }
}

TEST_F(PackStartFail, EncipheredRtpFrameIsDroppedWithoutTheCipherBuffer) {
  Start(0, 0x04);
  LocalRecord(0, kStreamVideo);
  RecPool(0);
  NetPoolDesc& net = NetPool(0);
  std::vector<uint8_t> body(48, 0);
  wire::WrLe32(body.data(), 1);      // enable
  wire::WrLe32(body.data() + 4, 1);  // main stream
  for (int i = 0; i < 16; ++i) body[16 + i] = static_cast<uint8_t>(0x40 + i);
  uint32_t param = 0;
  ASSERT_EQ(HostSetIpcAesEncrypt(0, &param, body.data()), 0);

  StreamPackBufs& b = g_StreamPackBufs;
  uint8_t* aes = b.aesBuf;
  b.aesBuf = nullptr;  // its allocation failed at the start
  const std::string out = PackOne();
  EXPECT_EQ(net.writePos, 0u);
  EXPECT_NE(out.find("rtp frame dropped: no AES buffer"), std::string::npos) << out;

  // With the buffer the same frame goes out enciphered.
  b.aesBuf = aes;
  PackOne();
  EXPECT_GT(net.writePos, 0u);
}

}  // namespace

// A frame too long for the pack buffer (739,328 bytes on this variant) is dropped with
// its path's line: the elementary-stream paths name the record and its rates, the TS
// path the length.
TEST_F(PackStartFail, FrameTooLongForThePackBufferIsDroppedWithItsPathsLine) {
  struct Case {
    uint32_t packetType;
    const char* line;
  };
  for (const Case c : {Case{0x01, "Es len is too long! chan=0,es_len=700000 bps=0 fps=0x19\n"},
                       Case{0x04, "Es len is too long! chan=0,es_len=700000 bps=0 fps=0x19\n"},
                       Case{0x02, "the frame enc out is overflow!!!!---encOutLen:700000\n"}}) {
    SCOPED_TRACE(c.packetType);
    Start(0, c.packetType);
    LocalRecord(0, kStreamVideo);
    NetPoolDesc& net = NetPool(0);
    TestFrame f;
    f.nals = {Nal(0x65, 700000 - 5)};
    fflush(stdout);
    testing::internal::CaptureStdout();
    StreamPack(0, f.Stream(), 1);
    fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    EXPECT_EQ(net.writePos, 0u);
  }
}

// The "waterMark" block comes from zone "ddr1" on viType 20, 21, 23-30, 32-45 and 48,
// from the default zone on every other.
TEST_F(PackStartFail, WaterMarkMemoryComesFromTheVariantsZone) {
  struct Case {
    uint32_t viType;
    const char* zone;
  };
  for (const Case c : {Case{1, ""}, Case{2, ""}, Case{20, "ddr1"}, Case{22, ""}, Case{30, "ddr1"}, Case{31, ""},
                       Case{45, "ddr1"}, Case{46, ""}, Case{48, "ddr1"}}) {
    SCOPED_TRACE(c.viType);
    dip_->viType = c.viType;
    g_StreamPackBufs.wmBuf = nullptr;
    plat::MpiClearCallLog();
    Start(0, 0x01);
    ASSERT_NE(g_StreamPackBufs.wmBuf, nullptr);
    const std::string want = std::string("HI_MPI_SYS_MmzAlloc(name=waterMark zone=") + c.zone + " len=65536)";
    const std::vector<std::string> log = plat::MpiCallLog();
    EXPECT_NE(std::find(log.begin(), log.end(), want), log.end()) << want;
  }
}
