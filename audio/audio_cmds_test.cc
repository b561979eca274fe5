// Host commands 118, 224 and 260 on the first chip: routes, flags and refusals.
#include "audio/audio_cmds.h"

#include <gtest/gtest.h>

#include <cstring>

#include "audio/audio_setup.h"
#include "audio/audio_start.h"
#include "core/cascade_test_sys.h"
#include "core/init_dsp.h"
#include "core/host_cmd.h"
#include "platform/mpi_aenc.h"
#include "platform/mpi_audio.h"
#include "platform/mpi_sys_calls.h"
#include "vin/vin_test_fixture.h"

namespace {

// The audio threads are not run here.
int NoTask(int32_t, int32_t, OsalEntry, void*) { return 0; }

// Fixture with profile 0 in which channels 0 to 3 belong to chip 0 and 4 to 7 to chip 1, so the
// channel number alone picks the local or the relayed route.
class AudioCmdsTest : public VinFixture {
 protected:
  void SetUp() override {
    VinFixture::SetUp();
    // Must be in place before InitAudio, so that the set-up runs without its threads.
    SetInitDspTaskStart(NoTask);
    plat::AudioResetAll();
    StartSysForTest();
    Board(10, 8);
    dip_->aiType = 0;  // outputs 0, 1 on AO 4 at 8 kHz, output 2 on AO 5 at 32 kHz
    for (uint32_t c = 0; c < 8; ++c) viParam[c].ownerChip = c < 4 ? 0 : 1;
    ASSERT_EQ(InitAudio(), 0);
  }
  void TearDown() override {
    SetInitDspTaskStart(nullptr);
    // The set-up keeps a ring that is already allocated, so freeing them here lets the next test
    // start with new ones.
    FreeAoBuf();
    plat::AudioResetAll();
    VinFixture::TearDown();
  }
  // Builds the two-word body of command 118, with the output in word 1.
  static int32_t Preview(uint32_t chan, uint32_t out, uint32_t enable) {
    uint32_t body[2] = {0, out};
    return HostSetAudioPreview(chan, &enable, reinterpret_cast<uint8_t*>(body));
  }
  // Sends a command whose body is a single word, as 224 and 260 expect.
  static int32_t Word(int32_t (*cmd)(uint32_t, uint32_t*, uint8_t*), uint32_t chan, uint32_t param, uint32_t word) {
    return cmd(chan, &param, reinterpret_cast<uint8_t*>(&word));
  }
  // Asks from the AO side which source is bound, and checks both the module and the decoder
  // channel.
  static bool AdecBound(int32_t adec, int32_t aoDev, int32_t aoChn) {
    MPP_CHN_S dst{HI_ID_AO, aoDev, aoChn}, src{};
    return HI_MPI_SYS_GetBindbyDest(&dst, &src) == HI_SUCCESS && src.enModId == HI_ID_ADEC && src.s32ChnId == adec;
  }
};

TEST_F(AudioCmdsTest, LocalPreviewSetsFlagsAndResamplesHdmiOutput) {
  ASSERT_EQ(Preview(2, 2, 1), 0);
  // Output 2 has bit 0x80 << 2.
  EXPECT_EQ(AudioRunFlags, 0x200u);
  EXPECT_EQ(AoOutParam[2].busy, 1);
  EXPECT_EQ(AoOutParam[2].previewChan, 2);
  EXPECT_EQ(AiChanParam[2].previewOn[2], 1u);
  EXPECT_EQ(bLocalHdmiPreview, 1u);
  // 32000 / 8000 = 4 gives type 3. Output 2 plays on both channels of AO 5, so each must be
  // resampled.
  EXPECT_EQ(plat::AoResampleType(5, 0), 3);  // 8 kHz source to 32 kHz
  EXPECT_EQ(plat::AoResampleType(5, 1), 3);
  EXPECT_EQ(AudioPreviewRelay[2].on, 0u);
  ASSERT_EQ(Preview(2, 0, 1), 0);
  EXPECT_EQ(plat::AoResampleType(4, 0), 0);  // equal rates
  // Output 0 adds 0x80 to the 0x200 of output 2: one channel can be previewed on two outputs at
  // once.
  EXPECT_EQ(AudioRunFlags, 0x280u);

  ASSERT_EQ(Preview(2, 2, 0), 0);
  // Only the bit of output 2 is gone; the preview on output 0 goes on.
  EXPECT_EQ(AudioRunFlags, 0x80u);
  EXPECT_EQ(AoOutParam[2].busy, 0);
  EXPECT_EQ(AiChanParam[2].previewOn[2], 0u);
  EXPECT_EQ(bLocalHdmiPreview, 0u);
}

TEST_F(AudioCmdsTest, RemotePreviewBindsTheRelayDecoderAndUnbindsOnDisable) {
  ASSERT_EQ(Preview(5, 1, 1), 0);
  // Output 1 uses relay decoder 19 + 1 and sits on AO 4, channel 1.
  EXPECT_TRUE(AdecBound(20, 4, 1));
  EXPECT_EQ(AudioPreviewRelay[1].on, 1u);
  EXPECT_EQ(AudioPreviewRelay[1].chan, 5u);
  EXPECT_EQ(AudioPreviewRelay[1].adecChn, 20u);
  ASSERT_EQ(Preview(5, 1, 0), 0);
  EXPECT_FALSE(AdecBound(20, 4, 1));
  EXPECT_EQ(AudioPreviewRelay[1].on, 0u);
  // A second disable finds nothing bound: the unbind fails and is reported.
  EXPECT_EQ(Preview(5, 1, 0), -1);
}

TEST_F(AudioCmdsTest, PreviewFailuresSetNoRoute) {
  // The buffer clear is the first platform call of an enable, so this fails before any flag is
  // written.
  plat::MpiInjectFailure("HI_MPI_AO_ClearChnBuf", HI_ERR_AO_NOT_ENABLED);
  EXPECT_EQ(Preview(1, 0, 1), -1);
  EXPECT_EQ(AudioRunFlags, 0u);
  EXPECT_EQ(AoOutParam[0].busy, 0);
  plat::MpiInjectFailure("HI_MPI_SYS_Bind", HI_ERR_SYS_BUSY);
  // Channel 6 belongs to chip 1, which takes the enable through the bind.
  EXPECT_EQ(Preview(6, 0, 1), -1);
  EXPECT_EQ(AudioPreviewRelay[0].on, 0u);
  EXPECT_EQ(AudioRunFlags, 0u);
  // An unknown output answers a plain -1, while a channel out of range answers HOST_CMD_BAD_PARAM.
  EXPECT_EQ(Preview(1, 3, 1), -1);  // no output 3
  EXPECT_EQ(AudioRunFlags, 0u);
  // 32 is the first index past the channel records; the output is valid, so the channel check is
  // what refuses.
  EXPECT_EQ(Preview(32, 0, 1), HOST_CMD_BAD_PARAM);
}

TEST_F(AudioCmdsTest, AlarmLevelStoredForChannelsBelow16Only) {
  EXPECT_EQ(Word(HostSetAudioAlarmLevel, 3, 1, 1200), 0);
  EXPECT_EQ(AudioAlarmLevel[3].enable, 1u);
  EXPECT_EQ(AudioAlarmLevel[3].threshold, 1200u);
  EXPECT_EQ(Word(HostSetAudioAlarmLevel, 16, 1, 1200), HOST_CMD_BAD_PARAM);
  // Goes over the whole table to show that the refused channel 16 changed no other entry.
  for (uint32_t c = 0; c < kAlarmLevelCount; ++c) EXPECT_EQ(AudioAlarmLevel[c].enable, c == 3 ? 1u : 0u) << c;
}

TEST_F(AudioCmdsTest, VolumeLevelsMapToLibraryVolume) {
  const struct {
    // Covers both slopes of the mapping, the fixed value at level 3 and the highest accepted
    // level: 20 * 100 - 10 = 1990.
    uint32_t level, volume;
  } cases[] = {{0, 5}, {1, 20}, {2, 35}, {3, 50}, {4, 70}, {5, 90}, {6, 110}, {100, 1990}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    ASSERT_EQ(Word(HostSetAudioVolume, 1, 1, c.level), 0);
    EXPECT_EQ(AoOutParam[1].volume.enable, 1u);
    EXPECT_EQ(AoOutParam[1].volume.key2[0], 1u);
    EXPECT_EQ(AoOutParam[1].volume.key2[1], c.volume);
  }
  // Refused: nothing changes.
  EXPECT_EQ(Word(HostSetAudioVolume, 1, 0, 101), HOST_CMD_BAD_PARAM);
  // Level 5 is valid here; the refusal comes from index 3, one past the last output.
  EXPECT_EQ(Word(HostSetAudioVolume, 3, 0, 5), HOST_CMD_BAD_PARAM);
  // Both refused commands asked for 0, so the 1 and the 1990 left by the last table case prove
  // that nothing was written.
  EXPECT_EQ(AoOutParam[1].volume.enable, 1u);
  EXPECT_EQ(AoOutParam[1].volume.key2[1], 1990u);
}

}  // namespace
