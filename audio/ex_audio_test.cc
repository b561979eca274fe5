// SDI channels follow the embedded audio of their signal: source switch, the AENC
// and preview rebinds, and the channels that never switch.
#include "audio/ex_audio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/aenc_chn.h"
#include "audio/audio_cmds.h"
#include "audio/audio_setup.h"
#include "audio/audio_start.h"
#include "core/cascade_test_sys.h"
#include "core/init_dsp.h"
#include "platform/board_profile.h"
#include "platform/mpi_aenc.h"
#include "platform/mpi_audio.h"
#include "venc/enc_ctrl.h"
#include "vin/vin_test_fixture.h"

namespace {

std::vector<int32_t> g_prios;
// Stands in for the task starter and never calls the entry, so no polling thread runs. The tests
// call CheckExAudioChan themselves and decide when a look happens.
int RecordTask(int32_t prio, int32_t, OsalEntry, void*) {
  g_prios.push_back(prio);
  return 0;
}

MPP_CHN_S SourceOf(HI_S32 mod, HI_S32 dev, HI_S32 chn) {
  // The source starts as -1, so a lookup that writes nothing cannot pass for a real binding.
  MPP_CHN_S dst{mod, dev, chn}, src{-1, -1, -1};
  HI_MPI_SYS_GetBindbyDest(&dst, &src);
  return src;
}

class ExAudioTest : public VinFixture {
 protected:
  void SetUp() override {
    VinFixture::SetUp();
    SetInitDspTaskStart(RecordTask);
    g_prios.clear();
    plat::AudioResetAll();
    plat::AencResetAll();
    // A flag left over from an earlier test would send CheckExAudioChan down the encoder path
    // without an encoder.
    for (uint32_t& f : AencCreated) f = 0;
    ResetEncRecords();
    StartSysForTest();
    // Four SDI cameras on receiver chip 0; channel 1 carries embedded audio.
    std::string err;
    std::string text;
    for (uint32_t c = 0; c < 4; ++c)
      text += "cam " + std::to_string(c) + " vi=" + std::to_string(c) + " chip=0 chn=" + std::to_string(c) +
              " family=SDI vs=6" + (c == 1 ? " sdiaudio=1" : "") + "\n";
    plat::SetBoard(plat::ParseBoardProfileSim(text, &err));
    ASSERT_EQ(err, "");
    Board(23, 4);
    // The value for which GetExAudioInfo asks the receiver; with another one it reports no valid
    // SDI audio.
    dip_->boardType = 26;
    dip_->aiType = 4;
    dip_->reserved[3] = 0x0F;  // every channel has AD audio
    dip_->reserved[4] = 0x07;  // channels 0-2 have extended audio too
    for (uint32_t c = 0; c < 4; ++c) {
      viParam[c].ownerChip = 0;
      // Ties each channel to the encoder of the same number, so the encoder 1 that the tests
      // create is the one a switch of channel 1 rebinds.
      encCtrl[c].aencChn = c;
    }
  }
  void TearDown() override {
    SetInitDspTaskStart(nullptr);
    FreeAoBuf();
    plat::AudioResetAll();
    plat::AencResetAll();
    ResetEncRecords();
    plat::SetBoard(plat::BoardProfileSim{});
    VinFixture::TearDown();
  }
};

TEST_F(ExAudioTest, ChannelFollowsEmbeddedAudioAndItsEncoderFollows) {
  ASSERT_EQ(InitAudio(), 0);
  // One recorded start shows that InitAudio asked for a single task, with priority 60.
  ASSERT_EQ(g_prios, std::vector<int32_t>{60});
  ASSERT_EQ(CreateAencChn(AiChanParam[1].aiDev, AiChanParam[1].aiChan, 1, kAencPayloadLpcm), 0);
  uint32_t on = 1, body[2] = {0, 0};
  // Preview is requested as well, so the switch is tried with more than the encoder attached.
  ASSERT_EQ(HostSetAudioPreview(1, &on, reinterpret_cast<uint8_t*>(body)), 0);
  EXPECT_EQ(AiChanParam[1].aiDev, 0);

  // Channel 1 has embedded audio from SetUp, so the first look moves it from device 0 to device 1.
  // The encoder's binding is read back to show that it moved too.
  CheckExAudioChan(1);
  EXPECT_EQ(AiChanParam[1].aiDev, 1);
  EXPECT_EQ(AiChanParam[1].aiChan, 1);
  MPP_CHN_S src = SourceOf(HI_ID_AENC, 0, 1);
  EXPECT_EQ(src.enModId, HI_ID_AI);
  EXPECT_EQ(src.s32DevId, 1);
  EXPECT_EQ(src.s32ChnId, 1);

  std::string err;
  // Removes the embedded audio; the next look must bring both the channel and its encoder back to
  // device 0.
  ASSERT_EQ(plat::ApplyBoardEvent("sdiaudio 1 0", &err), 0) << err;
  CheckExAudioChan(1);
  EXPECT_EQ(AiChanParam[1].aiDev, 0);
  EXPECT_EQ(AiChanParam[1].aiChan, 1);
  src = SourceOf(HI_ID_AENC, 0, 1);
  EXPECT_EQ(src.s32DevId, 0);
  EXPECT_EQ(src.s32ChnId, 1);
}

TEST_F(ExAudioTest, ChannelsWithoutBothSourcesNeverSwitch) {
  ASSERT_EQ(InitAudio(), 0);
  std::string err;
  // Gives channel 3 embedded audio, so only its missing bit in reserved[4] can keep it from
  // switching.
  ASSERT_EQ(plat::ApplyBoardEvent("sdiaudio 3 1", &err), 0) << err;
  CheckExAudioChan(3);  // analog only
  EXPECT_EQ(AiChanParam[3].aiDev, 0);
  CheckExAudioChan(0);  // both sources, but no embedded audio
  EXPECT_EQ(AiChanParam[0].aiDev, 0);
  // The channel has both sources and live embedded audio, so the owner alone stops it here.
  viParam[1].ownerChip = 1;
  SdiAudioInfo info{};
  EXPECT_EQ(GetExAudioInfo(1, &info), -1);
  CheckExAudioChan(1);  // another chip's channel
  EXPECT_EQ(AiChanParam[1].aiDev, 0);
  EXPECT_EQ(GetExAudioInfo(0, nullptr), -1);
}

TEST_F(ExAudioTest, FailedEncoderUnbindLeavesTheChannelOnItsSource) {
  ASSERT_EQ(InitAudio(), 0);
  ASSERT_EQ(CreateAencChn(0, 1, 1, kAencPayloadLpcm), 0);
  // Preview was not requested, so the failure is aimed at the encoder's unbind. The recorded
  // source must stay at 0, because that difference makes the second look try again.
  plat::MpiInjectFailure("HI_MPI_SYS_UnBind", HI_ERR_SYS_UNEXIST);
  CheckExAudioChan(1);
  EXPECT_EQ(AiChanParam[1].aiDev, 0);
  CheckExAudioChan(1);  // the next look succeeds
  EXPECT_EQ(AiChanParam[1].aiDev, 1);
}

TEST_F(ExAudioTest, NoThreadWithoutExtendedAudio) {
  // With no extended audio on any channel there is nothing to poll, so no task start may be
  // recorded.
  dip_->reserved[4] = 0;
  ASSERT_EQ(InitAudio(), 0);
  EXPECT_TRUE(g_prios.empty());
  plat::AudioResetAll();
  Board(10, 4);
  ASSERT_EQ(InitAudio(), 0);
  EXPECT_TRUE(g_prios.empty());
}

}  // namespace
