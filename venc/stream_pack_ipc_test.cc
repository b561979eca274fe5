/*
 * Checks what CreateIpcPackHandle makes of a camera's stream description, on record 72 as main
 * stream and record 104 as sub stream. The fixture starts packing with different packet types for
 * the two streams and puts both records in IPC mode. The tests build descriptions with Info,
 * create the handles and read the results straight from encCtrl. In the size test the steps depend
 * on their order, because each creation stores the size that the next one is compared with.
 */
#include <gtest/gtest.h>

#include "core/host_cmd.h"
#include "vdec/ipc_stream_info.h"
#include "venc/pack_svc_test_util.h"

namespace {

class IpcPackHandle : public packsvc::PackSvcTest {
 protected:
  void SetUp() override {
    PackSvcTest::SetUp();
    // Only the second packet type, 0x25, has the small-packet bit 0x20, so the test can tell which
    // of the two a record used.
    Start(0, 0x05, 0x25);
    for (uint32_t r : {72u, 104u}) {
      encCtrl[r].chanMode = ENC_MODE_IPC;
      encCtrl[r].bSub = r == 104;
    }
  }
  static IpcStreamInfo Info(uint32_t kind, uint32_t codec, uint32_t w = 1280, uint32_t h = 720) {
    IpcStreamInfo s{};
    s.streamKind = kind;
    s.width = w;
    s.height = h;
    s.frameIntervalMs = 40;
    s.audio = {codec, 320, 8000, 64000};
    return s;
  }
};

TEST_F(IpcPackHandle, StreamTypesAndPayloadTypesFollowTheCamera) {
  struct Case {
    uint32_t kind, codec;
    uint32_t videoType, videoPt, audioType, audioPt;
  };
  // The last row has a stream kind and a codec without entries of their own, and expects the H.264
  // and mu-law defaults.
  const Case cases[] = {
      {IPC_STREAM_H264, AUDIO_CODEC_AAC, 0x1B, 96, 0x0F, 104},
      {IPC_STREAM_MJPEG, AUDIO_CODEC_G711_A, 0xB1, 26, 0x90, 8},
      {IPC_STREAM_MPEG4, AUDIO_CODEC_G722_1, 0x10, 96, 0x92, 98},
      {IPC_STREAM_H264, AUDIO_CODEC_G726_32, 0x1B, 96, 0x96, 102},
      {IPC_STREAM_H264, AUDIO_CODEC_G726_16, 0x1B, 96, 0x96, 102},
      {IPC_STREAM_H264, AUDIO_CODEC_G711_U, 0x1B, 96, 0x91, 0},
      {IPC_STREAM_OTHER, AUDIO_CODEC_NONE, 0x1B, 96, 0x91, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " codec 0x" << std::hex << c.codec);
    const IpcStreamInfo info = Info(c.kind, c.codec);
    // Record 72 is reused for all cases, so each creation must also replace the types left by the
    // one before.
    ASSERT_EQ(CreateIpcPackHandle(72, &info), 0);
    const EncPackHandles& h = encCtrl[72].pack;
    ASSERT_NE(h.ps, nullptr);
    ASSERT_NE(h.rtp, nullptr);
    EXPECT_EQ(h.ts, nullptr);  // cameras get no TS
    EXPECT_EQ(h.ps->streams, kStreamVideoAudio);
    EXPECT_EQ(h.ps->muxRate, 0x200000u);
    EXPECT_EQ(h.ps->videoStreamType, c.videoType);
    EXPECT_EQ(h.ps->audioStreamType, c.audioType);
    EXPECT_EQ(h.rtp->videoStreamType, c.videoType);
    EXPECT_EQ(h.rtp->audioStreamType, c.audioType);
    EXPECT_EQ(h.rtp->videoPt, c.videoPt);
    EXPECT_EQ(h.rtp->audioPt, c.audioPt);
    EXPECT_EQ(h.rtp->maxPacket, kRtpMaxPacketBig);  // main stream: packetType without 0x20
  }
  // The sub stream's RTP takes the small packets of subPacketType 0x20.
  const IpcStreamInfo sub = Info(IPC_STREAM_H264, AUDIO_CODEC_G711_U, 704, 576);
  ASSERT_EQ(CreateIpcPackHandle(104, &sub), 0);
  EXPECT_EQ(encCtrl[104].pack.rtp->maxPacket, kRtpMaxPacketSmall);

  // The video information: the camera's size and its frame interval x 90.
  PrivDescInfo d{};
  // Reading the descriptor back through the parser checks the encoded bytes, not just the
  // parameters: 40 ms x 90 = 3600.
  ASSERT_GE(ParsePrivateDescriptors(encCtrl[104].pack.ps->desc42, sizeof encCtrl[104].pack.ps->desc42, &d), 0);
  EXPECT_EQ(d.video.width, 704u);
  EXPECT_EQ(d.video.height, 576u);
  EXPECT_EQ(d.video.framePeriod, 3600u);
}

TEST_F(IpcPackHandle, HandleChangeMarkFollowsThePictureSize) {
  struct Step {
    uint32_t w, h, mark;
  };
  // The steps cover a first size, a repeat, a change of height alone, a change of width alone and
  // another repeat, so comparing one dimension would not pass.
  for (const Step s : {Step{1280, 720, 1}, Step{1280, 720, 0}, Step{1280, 960, 1}, Step{704, 960, 1},
                       Step{704, 960, 0}}) {
    const IpcStreamInfo info = Info(IPC_STREAM_H264, AUDIO_CODEC_G711_U, s.w, s.h);
    ASSERT_EQ(CreateIpcPackHandle(72, &info), 0);
    EXPECT_EQ(encCtrl[72].pack.bHandleChanged, s.mark) << s.w << "x" << s.h;
    EXPECT_EQ(encCtrl[72].encWidth, s.w);
    EXPECT_EQ(encCtrl[72].encHeight, s.h);
  }
  const IpcStreamInfo info = Info(IPC_STREAM_H264, AUDIO_CODEC_G711_U);
  // A record number without a control block and a null description are both refused with -1.
  EXPECT_EQ(CreateIpcPackHandle(139, &info), -1);
  EXPECT_EQ(CreateIpcPackHandle(72, nullptr), -1);
}

}  // namespace
