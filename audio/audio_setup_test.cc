// Audio set-up by variant and profile, the encoder-channel routines and the AO
// resample choice, against the platform's call log and AI/AO state.
#include "audio/audio_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "audio/aenc_chn.h"
#include "audio/ao_resample.h"
#include "audio/audio_ex.h"
#include "audio/audio_start.h"
#include "core/cascade_test_sys.h"
#include "core/init_dsp.h"
#include "platform/mpi_aenc.h"
#include "platform/clock.h"
#include "platform/mpi_sys_calls.h"
#include "venc/enc_ctrl.h"
#include "venc/enc_setup.h"
#include "vin/vin_test_fixture.h"

namespace {

// The audio threads are not run here.
int NoTask(int32_t, int32_t, OsalEntry, void*) { return 0; }

// rfind with position 0 matches only at the start of an entry, so a prefix such as "HI_MPI_AI_"
// counts the calls of a whole module and a full name counts one routine.
uint32_t Count(const std::string& prefix) {
  auto log = plat::MpiCallLog();
  return static_cast<uint32_t>(
      std::count_if(log.begin(), log.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

// Gives each test silent devices, cleared audio globals and an empty call log. The records under
// test are process-wide, so whatever a test leaves behind would otherwise be seen by the next one.
class AudioSetupTest : public VinFixture {
 protected:
  void SetUp() override {
    VinFixture::SetUp();
    // Must be in place before a test calls InitAudio, which starts TskCheckExAudio through this
    // hook when extended audio is on. NoTask answers 0, which InitAudio takes as a started task.
    SetInitDspTaskStart(NoTask);
    plat::AudioResetAll();
    plat::AencResetAll();
    CloseAdAudioDev();
    // A channel still marked here would make CreateAencChn return 0 without calling the platform,
    // and the call counts would be wrong.
    for (uint32_t& f : AencCreated) f = 0;
    // InitAudio writes the two masks only for variants 20 to 48, so values from an earlier test
    // would otherwise survive.
    analogAiMask = 0xFFFFFFFF;
    extendAiMask = 0;
    StartSysForTest();
    // Comes after StartSysForTest so that the log holds only calls made by the test itself.
    plat::MpiClearCallLog();
  }
  void TearDown() override {
    SetInitDspTaskStart(nullptr);
    // The rings belong to InitAudio's globals and outlive the test body, so they are given back
    // here, before the base fixture is torn down.
    FreeAoBuf();
    CloseAdAudioDev();
    plat::AudioResetAll();
    plat::AencResetAll();
    VinFixture::TearDown();
  }
};

// The first five fields are inputs copied into the start parameters, chan picks the record to look
// at, and aiDev, aiChan and rate are what that record must hold.
struct AiCase {
  uint32_t viType, aiType, machineType, audioChanCnt, audioAdType, chan;
  int32_t aiDev, aiChan;
  uint32_t rate;
};

TEST_F(AudioSetupTest, InitAiChoosesDeviceAndChannelByVariant) {
  const AiCase cases[] = {
      {10, 0, 0, 0, 0, 3, 0, 3, 8000},          // row device, channel in the chip's range
      {10, 9, 0, 0, 0, 2, 2, 2, 16000},         // profile 9 records on device 2
      {10, 13, 0, 0, 0, 5, 1, 1, 16000},        // second group of 4 on device 1, channel order 3 1 0 2
      {10, 13, 0, 0, 0, 2, 0, 0, 16000},
      {10, 13, 0, 0, 0, 8, 0, 3, 16000},
      {10, 0, 0x7F43, 0, 0, 1, 0, 5, 8000},     // channels moved up by 4
      {10, 0, 0x7F47, 0, 0, 0, 0, 4, 8000},
      {22, 0, 0, 1, 1, 2, 0, 3, 8000},          // one AD: every channel hears channel 3
      {23, 0, 0, 1, 4, 2, 0, 2, 8000},          // AD type 4 keeps its channel
      {22, 0, 0, 2, 1, 2, 0, 2, 8000},
  };
  for (const AiCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "viType " << c.viType << " aiType " << c.aiType << " chan " << c.chan);
    Board(c.viType, 16);
    dip_->aiType = c.aiType;
    dip_->machineType = c.machineType;
    dip_->audioChanCnt = c.audioChanCnt;
    dip_->audioAdType = c.audioAdType;
    // All ones gives every channel analog audio on the rows with variants 22 and 23. The variant
    // 10 rows ignore this word.
    dip_->reserved[3] = 0xFFFFFFFF;
    // Without this reset the attributes read below could be those of the previous row.
    plat::AudioResetAll();
    ASSERT_EQ(InitAudio(), 0);
    const AiChanRecord& r = AiChanParam[c.chan];
    EXPECT_EQ(r.aiDev, c.aiDev);
    EXPECT_EQ(r.aiChan, c.aiChan);
    EXPECT_EQ(r.sampleRate, c.rate);
    // The AD copy equals the current source because no row here switches a channel to an extended
    // source.
    EXPECT_EQ(r.aiDevAd, c.aiDev);
    EXPECT_EQ(r.aiChanAd, c.aiChan);
    EXPECT_EQ(r.sampleRateAd, c.rate);
    AIO_ATTR_S a{};
    ASSERT_TRUE(plat::AiDevAttr(AiTypeCfg[c.aiType].aiDev, &a));
    EXPECT_EQ(a.enSamplerate, c.rate);
    // A frame is 1/25 second: 320 samples at 8000 Hz, 640 at 16000 Hz.
    EXPECT_EQ(a.u32PtNumPerFrm, c.rate / 25);
    EXPECT_EQ(a.u32FrmNum, 15u);
    // Profile 13 is tested first, so it gives 4 channels whatever the AD type. AD type 4 gives 2
    // and the remaining rows 16.
    EXPECT_EQ(a.u32ChnCnt, c.aiType == 13 ? 4u : c.audioAdType == 4 ? 2u : 16u);
    EXPECT_EQ(a.enWorkmode, c.audioAdType == 4 ? 0u : 1u);
  }
}

TEST_F(AudioSetupTest, VariantWithoutAudioClearsRecordsAndTouchesNoDevice) {
  // Non-zero marks go into three different record arrays, so the zeros checked below prove that
  // InitAudio cleared them even though it returns early for variant 2.
  AiChanParam[4].aiDev = 7;
  AudioAlarmLevel[2].enable = 1;
  AoOutParam[1].busy = 1;
  Board(2, 8);
  EXPECT_EQ(InitAudio(), 0);
  EXPECT_EQ(AiChanParam[4].aiDev, 0);
  EXPECT_EQ(AudioAlarmLevel[2].enable, 0u);
  EXPECT_EQ(AoOutParam[1].busy, 0);
  EXPECT_EQ(Count("HI_MPI_AI_"), 0u);
  EXPECT_EQ(Count("HI_MPI_AO_"), 0u);
  EXPECT_EQ(AoBuf[0].buf, nullptr);
}

TEST_F(AudioSetupTest, ProfileWithoutRowIsRefusedBeforeAnyPlatformCall) {
  Board(10, 4);
  dip_->aiType = 15;
  EXPECT_EQ(InitAudio(), -1);
  EXPECT_EQ(Count("HI_MPI_AI_"), 0u);
  EXPECT_EQ(Count("HI_MPI_AO_"), 0u);
  // The row pointer is nulled on refusal, so a row chosen by an earlier InitAudio cannot stay in
  // use.
  EXPECT_EQ(g_pAiTypeRow, nullptr);
}

TEST_F(AudioSetupTest, MasksApplyOnlyToVariants20To48) {
  Board(10, 4);
  // Bit c of reserved[3] stands for analog audio on channel c, and the same bit of reserved[4] for
  // extended audio. Variant 10 must ignore both words and report analog audio on all four
  // channels.
  dip_->reserved[3] = 0x1;
  dip_->reserved[4] = 0x2;
  ASSERT_EQ(InitAudio(), 0);
  EXPECT_EQ(bExtendAi, 0u);
  for (uint32_t c = 0; c < 4; ++c) {
    EXPECT_EQ(AiChanParam[c].bHaveAnalogAudio, 1) << c;
    EXPECT_EQ(AiChanParam[c].bHaveExAudio, 0) << c;
  }
  plat::AudioResetAll();
  // The mask words are not written again, so the checks below rely on Board leaving them as set
  // above. With 0x1 and 0x2, channel 0 is analog only and channel 1 extended only.
  Board(20, 4);
  ASSERT_EQ(InitAudio(), 0);
  EXPECT_EQ(bExtendAi, 1u);
  EXPECT_EQ(analogAiMask, 0x1u);
  EXPECT_EQ(AiChanParam[0].bHaveAnalogAudio, 1);
  EXPECT_EQ(AiChanParam[1].bHaveAnalogAudio, 0);
  EXPECT_EQ(AiChanParam[1].bHaveExAudio, 1);
  EXPECT_EQ(AiChanParam[0].bHaveExAudio, 0);
}

TEST_F(AudioSetupTest, SdiReceiverGetsExtendedSourcesAndOnlyExtendedChannelsSwitch) {
  Board(23, 8);
  dip_->boardType = 26;
  dip_->aiType = 4;
  dip_->reserved[3] = 0xFE;  // channel 0 has no AD audio
  // Bits 0 and 1 make channels 0 and 1 extended. With 0xFE above, channel 0 has only the extended
  // source while channel 1 has both, which separates the two switching cases checked below.
  dip_->reserved[4] = 0x03;
  for (uint32_t c = 0; c < 8; ++c) viParam[c].ownerChip = 0;
  ASSERT_EQ(InitAudio(), 0);
  EXPECT_EQ(AiChanParam[0].aiDevEx, 1);
  // Channel 5 lies in the second group of four, hence device 3 and channel 5 - 4 = 1. Its extended
  // source is recorded although its mask bit is clear.
  EXPECT_EQ(AiChanParam[5].aiDevEx, 3);
  EXPECT_EQ(AiChanParam[5].aiChanEx, 1);
  EXPECT_EQ(AiChanParam[0].aiDev, 1);  // extended source made current
  EXPECT_EQ(AiChanParam[0].sampleRate, 16000u);
  EXPECT_EQ(AiChanParam[1].aiDev, 0);  // analog audio stays current
  AIO_ATTR_S a{};
  ASSERT_TRUE(plat::AiDevAttr(1, &a));
  EXPECT_EQ(a.u32ChnCnt, 4u);
  EXPECT_FALSE(plat::AiDevAttr(3, &a));  // no extended channel among 4-7
}

TEST_F(AudioSetupTest, OutputsOnFirstChipAndRingsOnEveryChip) {
  Board(10, 4);
  dip_->aiType = 0;
  ASSERT_EQ(InitAudio(), 0);
  AIO_ATTR_S a{};
  ASSERT_EQ(HI_MPI_AO_GetPubAttr(4, &a), HI_SUCCESS);
  EXPECT_EQ(a.enSamplerate, 8000u);
  EXPECT_EQ(a.enWorkmode, 0u);
  EXPECT_EQ(a.u32FrmNum, 30u);
  EXPECT_EQ(a.u32ChnCnt, 2u);
  EXPECT_EQ(a.u32ClkSel, 1u);
  ASSERT_EQ(HI_MPI_AO_GetPubAttr(5, &a), HI_SUCCESS);
  EXPECT_EQ(a.enSamplerate, 32000u);
  EXPECT_EQ(a.enWorkmode, 0u);
  // 8000 / 25 = 320 samples of two bytes make 640, so the frame size follows the 8 kHz output and
  // not the 32 kHz one.
  EXPECT_EQ(aoFrameBytes, 640u);
  EXPECT_EQ(AoOutParam[1].aoDev, 4);
  EXPECT_EQ(AoOutParam[1].aoChn[0], 1);
  EXPECT_EQ(AoOutParam[2].aoChnCnt, 2u);
  EXPECT_EQ(AoOutParam[2].aoChn[1], 1);

  plat::AudioResetAll();
  // The first half has logged AO calls, which would spoil the zero count below.
  plat::MpiClearCallLog();
  Board(10, 4, 1);
  ASSERT_EQ(InitAudio(), 0);
  EXPECT_EQ(Count("HI_MPI_AO_"), 0u);
  for (const AoRing& b : AoBuf) {
    ASSERT_NE(b.buf, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.buf) % 128, 0u);
    EXPECT_EQ(b.size, kAoBufSize);
  }
}

TEST_F(AudioSetupTest, FailingOutputSetUpEndsInitAudio) {
  const char* calls[] = {"HI_MPI_AO_SetPubAttr", "HI_MPI_AO_Enable", "HI_MPI_AO_EnableChn"};
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    plat::AudioResetAll();
    Board(10, 4);
    plat::MpiInjectFailure(call, static_cast<HI_S32>(0xA0168003));
    // The caller sees -1 and not the platform's own code, whichever of the three calls fails.
    EXPECT_EQ(InitAudio(), -1);
    // Removes the injected failure so that the next round fails only at its own call.
    plat::MpiClearFailures();
  }
  // The input device's failures are only logged.
  plat::AudioResetAll();
  plat::MpiInjectFailure("HI_MPI_AI_SetChnParam", static_cast<HI_S32>(0xA0158003));
  EXPECT_EQ(InitAudio(), 0);
}

// type is the resample type the output channel must hold after the call, also when result is -1
// and the call has changed nothing.
struct ResampleCase {
  uint32_t src, dst;
  int32_t result, type;
};

TEST_F(AudioSetupTest, ResampleTypeByRatio) {
  Board(10, 4);
  dip_->aiType = 0;
  ASSERT_EQ(InitAudio(), 0);
  // Ratios of 2, 4 and 6 are accepted in both directions, with odd types going up and even ones
  // going down. Equal rates give 0, while ratios such as 3, 1.5 and 44100 / 8000 are refused.
  const ResampleCase cases[] = {
      {8000, 16000, 0, 1}, {8000, 32000, 0, 3}, {8000, 48000, 0, 5}, {16000, 8000, 0, 2},
      {32000, 8000, 0, 4}, {48000, 8000, 0, 6}, {8000, 8000, 0, 0},  {8000, 44100, -1, 4},
      {8000, 24000, -1, 4}, {16000, 24000, -1, 4},
  };
  // Each failing pair leaves the previous type (4) in place.
  for (const ResampleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.src << " -> " << c.dst);
    if (c.result < 0) {
      // Sets type 4 first. The 8000 to 8000 row before the refused pairs leaves 0, which could not
      // be told from a type cleared by the failure.
      ASSERT_EQ(CheckAndConfigAoResample(5, 0, 32000, 8000), 0);
    }
    EXPECT_EQ(CheckAndConfigAoResample(5, 0, c.src, c.dst), c.result);
    EXPECT_EQ(plat::AoResampleType(5, 0), c.type);
  }
}

TEST_F(AudioSetupTest, EncoderChannelTakesPcmOfItsAiChannelAtTheAiRate) {
  Board(10, 4);
  dip_->aiType = 4;  // 16 kHz
  ASSERT_EQ(InitAudio(), 0);
  ASSERT_EQ(CreateAencChn(0, 2, 3, kAencPayloadLpcm), 0);
  EXPECT_EQ(AencCreated[3], 1u);
  EXPECT_EQ(CreateAencChn(0, 2, 3, kAencPayloadLpcm), 0);  // already there: nothing to do
  EXPECT_EQ(Count("HI_MPI_AENC_CreateChn"), 1u);
  // The lookup goes from destination to source: encoder channel 3 must be fed by AI channel 2. The
  // two numbers differ so that swapped arguments would show.
  MPP_CHN_S dst{HI_ID_AENC, 0, 3}, src{};
  ASSERT_EQ(HI_MPI_SYS_GetBindbyDest(&dst, &src), HI_SUCCESS);
  EXPECT_EQ(src.enModId, HI_ID_AI);
  EXPECT_EQ(src.s32ChnId, 2);
  AUDIO_STREAM_S s{};
  ASSERT_EQ(HI_MPI_AENC_GetStream(3, &s, 2000), HI_SUCCESS);
  // 16000 / 25 = 640 samples of two bytes, 1280 bytes in all. A channel left at 8 kHz would give
  // 640 bytes.
  EXPECT_EQ(s.u32Len, 16000u / 25 * 2);
  ASSERT_EQ(HI_MPI_AENC_ReleaseStream(3, &s), HI_SUCCESS);
  DestroyAencChn(3);
  EXPECT_EQ(AencCreated[3], 0u);
  // The result is 0 here too, so a caller cannot tell from it that no channel exists. The
  // unchanged call count is the proof.
  EXPECT_EQ(CreateAencChn(0, 0, 32, kAencPayloadLpcm), 0);  // out of range: nothing made
  EXPECT_EQ(Count("HI_MPI_AENC_CreateChn"), 1u);
}

TEST_F(AudioSetupTest, RecordingAudioEncoderIsBoundToItsChannelsAiSource) {
  Board(10, 4, 1);
  dip_->aiType = 13;  // channel 2: AI channel 0 at 16 kHz
  ASSERT_EQ(InitAudio(), 0);
  ResetEncRecords();
  EncCtrl& e = encCtrl[2];
  e.bValid = 1;
  e.mainIdx = 2;
  e.subIdx = 2 + kSubRecordOffset;
  // Matches the chip index given to Board, so the channel belongs to the chip under test.
  e.ownerChip = 1;
  e.aencChn = 2;
  EncParam p = EncParamTemplate(2);
  // Asks for audio along with video, and this is what leads SetEncoderParam to create and bind the
  // audio encoder channel.
  p.streamType = kStreamVideoAudio;
  SetEncoderParam(2, &p, 1);
  ASSERT_EQ(AencCreated[2], 1u);
  EXPECT_EQ(e.bAencCreated.load(), 1u);
  MPP_CHN_S dst{HI_ID_AENC, 0, 2}, src{};
  ASSERT_EQ(HI_MPI_SYS_GetBindbyDest(&dst, &src), HI_SUCCESS);
  EXPECT_EQ(src.enModId, HI_ID_AI);
  EXPECT_EQ(src.s32DevId, AiChanParam[2].aiDev);
  // Encoder channel 2 takes AI channel 0, because the profile's channel order is 3 1 0 2. A bind
  // that used the channel number directly would give 2.
  EXPECT_EQ(src.s32ChnId, 0);
  AUDIO_STREAM_S s{};
  ASSERT_EQ(HI_MPI_AENC_GetStream(2, &s, 2000), HI_SUCCESS);
  EXPECT_EQ(s.u32Len, 16000u / 25 * 2);
  HI_MPI_AENC_ReleaseStream(2, &s);
  ResetEncRecords();
}

TEST_F(AudioSetupTest, EncoderChannelFailuresLeaveNothingBehind) {
  Board(10, 4);
  ASSERT_EQ(InitAudio(), 0);
  plat::MpiInjectFailure("HI_MPI_AENC_CreateChn", HI_ERR_AENC_ILLEGAL_PARAM);
  EXPECT_EQ(CreateAencChn(0, 1, 1, kAencPayloadLpcm), HI_ERR_AENC_ILLEGAL_PARAM);
  EXPECT_EQ(AencCreated[1], 0u);
  // The create call now succeeds and the bind fails, so the new channel has to be undone. The
  // result is -1, whereas a failed create returns the platform's code.
  plat::MpiInjectFailure("HI_MPI_SYS_Bind", HI_ERR_SYS_BUSY);
  EXPECT_EQ(CreateAencChn(0, 1, 1, kAencPayloadLpcm), -1);
  EXPECT_EQ(AencCreated[1], 0u);
  // No failure is cleared first, so this relies on each injected failure hitting one call only.
  EXPECT_EQ(CreateAencChn(0, 1, 1, kAencPayloadLpcm), 0);  // a retry succeeds
  EXPECT_EQ(AencCreated[1], 1u);
  plat::MpiInjectFailure("HI_MPI_AENC_DestroyChn", HI_ERR_AENC_NOT_PERM);
  DestroyAencChn(1);
  // The mark stays because the platform refused to destroy the channel, which therefore still
  // exists.
  EXPECT_EQ(AencCreated[1], 1u);
}

TEST_F(AudioSetupTest, FlushDropsEveryWaitingFrame) {
  Board(10, 4);
  ASSERT_EQ(InitAudio(), 0);
  ASSERT_EQ(CreateAencChn(0, 0, 0, kAencPayloadLpcm), 0);
  AUDIO_FRAME_S f{};
  // Waits for a first frame to show that AI channel 1 delivers, then hands it back, so that a
  // later empty result can only come from the flush.
  ASSERT_EQ(HI_MPI_AI_GetFrame(0, 1, &f, 2000), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_AI_ReleaseFrame(0, 1, &f), HI_SUCCESS);
  plat::SleepUs(130000);  // over three 40-ms frames
  FlushAiChn(0, 1);
  // A timeout of 0 asks for what is queued right now instead of waiting for the next frame.
  EXPECT_EQ(HI_MPI_AI_GetFrame(0, 1, &f, 0), HI_ERR_AI_BUF_EMPTY);
  // The encoder queue is filled from AI channel 0, so flushing AI channel 1 above did not touch
  // it.
  FlushAencChn(0);
  AUDIO_STREAM_S s{};
  EXPECT_EQ(HI_MPI_AENC_GetStream(0, &s, 0), HI_ERR_AENC_BUF_EMPTY);
}

TEST_F(AudioSetupTest, AdSampleRateGoesToTheVariantsAudioDevice) {
  Board(20, 4);
  dip_->audioAdType = 1;
  EXPECT_EQ(ConfigAdSampleRate(22050), -1);
  // The unsupported rate is refused before the device is opened, so nothing at all is logged.
  EXPECT_TRUE(plat::BoardDevLog().empty());
  EXPECT_EQ(ConfigAdSampleRate(16000), 0);
  auto log = plat::BoardDevLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "open /dev/tw2964dev");
  // Only the start of the entry is compared, and the ioctl must be the last thing done to the
  // device.
  EXPECT_EQ(log.back().rfind("ioctl /dev/tw2964dev 0x4004740b 01000000", 0), 0u) << log.back();
}

}  // namespace
