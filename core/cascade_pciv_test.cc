// The further chip's side of the PCIV channel messages, checked on the bind graph.
#include "core/cascade_pciv.h"

#include <cstring>

#include "core/cascade_pciv_msgs.h"
#include "vin/vin_start.h"
#include "core/dsp_init_para.h"
#include "core/module_pool.h"
#include "platform/mpi_pciv.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_sys_calls.h"
#include "core/cascade_test_sys.h"
#include "platform/mpi_sys_test_fixture.h"

namespace {

// The binds, channel states and input records live in process-wide tables that outlast a test, so
// SetUp empties them and fills one input channel, 3. The tests send a message through Send and
// then read the tables back.
class CascadePcivTest : public PhysRunFixture {
 protected:
  void SetUp() override {
    PhysRunFixture::SetUp();
    StartSysForTest();
    plat::PcivReset();
    InitModuleChan();
    AttachDspInitPara();  // SetMemConfig reads the variant
    // Without these two loops a PCIV channel recorded by an earlier test would still be there, and
    // a check for a cleared record would depend on the test order.
    for (ViParam& v : viParam) v = {};
    for (uint32_t v = 0; v < kVcaPcivChanMax; ++v) *VcaPcivOf(v) = {};
    // Device 1 and channel 6 are what the analysis test expects as the source of its group. Groups
    // 3 and 11 differ so that a bind shows which of the two was picked.
    ViParam& vi = viParam[3];
    vi.ViDev = 1;
    vi.ViChn = 6;
    vi.mainVpssGrp = 3;
    vi.secondVpssGrp = 11;
    vi.width = 1920;
    vi.height = 1080;
  }
  static PCIV_ATTR_S Attr(uint32_t w = 704, uint32_t h = 576) {
    PCIV_ATTR_S a{};
    a.u32Width = w;
    a.u32Height = h;
    a.enPixelFormat = 19;
    a.u32Count = 4;
    // One and a half bytes per pixel: 704 x 576 gives 608256 bytes.
    a.u32BlkSize = w * h * 3 / 2;
    return a;
  }
  // Wraps a body in a message and calls the handler directly, so no link is needed and the
  // handler's result comes straight back. The length in the header is the size of T, so passing a
  // smaller type is the way to send a short body. T must be plain data that fits in the message
  // body.
  template <class T>
  static int32_t Send(uint32_t type, const T& body) {
    PcivMsg m{};
    m.head = {0, type, sizeof(T), 0};
    std::memcpy(m.body, &body, sizeof(T));
    return HandleCascadePcivMsg(&m);
  }
  // Looks a bind up from its receiving end. False means no source is bound there, which is how the
  // tests prove that an unbind or a roll-back took effect.
  static bool SourceOf(const MPP_CHN_S& dest, MPP_CHN_S* src) { return HI_MPI_SYS_GetBindbyDest(&dest, src) == 0; }
  static int32_t Create(uint32_t pcivChn) {
    PcivPreviewCreateBody b{};
    b.pcivChn = pcivChn;
    b.attr = Attr();
    return Send(PCIV_MSG_PREVIEW_CREATE, b);
  }
};

// Each case takes a fresh PCIV channel, 10 to 14, because the binds of earlier cases stay in
// place. The input has 2073600 pixels and the PCIV picture 405504, a ratio of about 5.1, so the
// third case moves to group 11.
TEST_F(CascadePcivTest, PreviewBindPicksTheGroupAndPortByDisplayAndGroups) {
  struct Case {
    uint32_t display, voHigh, doubleVpss;
    int32_t grp, port;
  } cases[] = {
      {0, 0, 0, 3, 2},   // HD window on display 0: main group, port 2
      {0, 1, 0, 3, 3},   // VO device above 1: port 3
      {0, 0, 1, 11, 2},  // a 1080 input is 4x the PCIV picture: the second group
      {1, 0, 0, 3, 3},   // other displays: port 3 ...
      {1, 0, 1, 3, 4},   // ... or 4 with a second group
  };
  uint32_t pciv = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(pciv);
    // Set ahead of the messages, since the choice of group and port depends on it.
    viParam[3].bDoubleVpss = c.doubleVpss;
    ASSERT_EQ(Create(pciv), 0);
    ASSERT_EQ(Send(PCIV_MSG_PREVIEW_BIND, PcivPreviewBindBody{pciv, 3, 0, c.display, c.voHigh, 0}), 0);
    MPP_CHN_S src{};
    ASSERT_TRUE(SourceOf({HI_ID_PCIV, 0, static_cast<HI_S32>(pciv)}, &src));
    EXPECT_EQ(src.enModId, HI_ID_VPSS);
    EXPECT_EQ(src.s32DevId, c.grp);
    EXPECT_EQ(src.s32ChnId, c.port);
    // Channel states as these tests see them: 0 absent, 1 created but stopped, 2 started.
    EXPECT_EQ(plat::PcivChnState(static_cast<PCIV_CHN>(pciv)), 2);
    EXPECT_EQ(viParam[3].pcivChn[c.display], pciv);
    ++pciv;
  }
}

// Unbinding stops the channel but keeps it created; it takes the separate destroy message to bring
// the state from 1 to 0.
TEST_F(CascadePcivTest, UnbindUndoesTheBindAndResetsThePreviewState) {
  ASSERT_EQ(Create(5), 0);
  ASSERT_EQ(Send(PCIV_MSG_PREVIEW_BIND, PcivPreviewBindBody{5, 3, 0, 0, 0, 0}), 0);
  ASSERT_EQ(Send(PCIV_MSG_SET_PCIV_UNBIND, PcivPreviewUnbindBody{5, 3, 0, 0, 0, 0}), 0);
  MPP_CHN_S src{};
  EXPECT_FALSE(SourceOf({HI_ID_PCIV, 0, 5}, &src));
  EXPECT_EQ(plat::PcivChnState(5), 1);
  EXPECT_EQ(viParam[3].dispPathState[0], 2u);
  // The cleared value is 0, so this field alone cannot tell an empty slot from PCIV channel 0.
  EXPECT_EQ(viParam[3].pcivChn[0], 0u);
  // A second unbind finds nothing bound and fails.
  EXPECT_EQ(Send(PCIV_MSG_SET_PCIV_UNBIND, PcivPreviewUnbindBody{5, 3, 0, 0, 0, 0}), -1);
  EXPECT_EQ(Send(PCIV_MSG_PCIV_DESTROY, uint32_t{5}), 0);
  EXPECT_EQ(plat::PcivChnState(5), 0);
}

TEST_F(CascadePcivTest, AFailedStartLeavesNeitherTheBindNorTheRecord) {
  ASSERT_EQ(Create(7), 0);
  // The last argument limits the failure to one call, so the retry further down reaches a working
  // start. The bind has been made by the time the start fails and has to be taken back.
  plat::MpiInjectFailure("HI_MPI_PCIV_Start", HI_ERR_PCIV_ILLEGAL_PARAM, 1);
  EXPECT_EQ(Send(PCIV_MSG_PREVIEW_BIND, PcivPreviewBindBody{7, 3, 0, 0, 0, 0}), -1);
  MPP_CHN_S src{};
  EXPECT_FALSE(SourceOf({HI_ID_PCIV, 0, 7}, &src));
  EXPECT_EQ(viParam[3].pcivChn[0], 0u);
  // The host's retry binds and starts the channel.
  ASSERT_EQ(Send(PCIV_MSG_PREVIEW_BIND, PcivPreviewBindBody{7, 3, 0, 0, 0, 0}), 0);
  EXPECT_TRUE(SourceOf({HI_ID_PCIV, 0, 7}, &src));
  EXPECT_EQ(plat::PcivChnState(7), 2);
  EXPECT_EQ(viParam[3].pcivChn[0], 7u);
}

TEST_F(CascadePcivTest, RefusesOutOfRangeFieldsBeforeAnyPlatformCall) {
  // SetUp makes platform calls of its own, so the log is emptied here; otherwise the final check
  // could not hold.
  plat::MpiClearCallLog();
  PcivPreviewCreateBody big{};
  big.pcivChn = 128;
  big.attr = Attr();
  EXPECT_EQ(Send(PCIV_MSG_PREVIEW_CREATE, big), -1);
  // Back to a valid channel, so that the buffer count of 17 is the one reason left for a refusal.
  big.pcivChn = 1;
  big.attr.u32Count = 17;
  EXPECT_EQ(Send(PCIV_MSG_PREVIEW_CREATE, big), -1);
  EXPECT_EQ(Send(PCIV_MSG_PREVIEW_BIND, PcivPreviewBindBody{1, 32, 0, 0, 0, 0}), -1);
  EXPECT_EQ(Send(PCIV_MSG_PREVIEW_BIND, PcivPreviewBindBody{1, 3, 0, 8, 0, 0}), -1);
  EXPECT_EQ(Send(PCIV_MSG_ANALYSIS_CREATE, PcivVcaCreateBody{65, 3, kVcaPcivChanMax, Attr()}), -1);
  EXPECT_EQ(Send(PCIV_MSG_PREVIEW_BIND, uint32_t{1}), -1);  // short body
  EXPECT_TRUE(plat::MpiCallLog().empty());
}

// A single message builds and starts the whole chain: input device 1 channel 6 feeds group 101,
// which feeds PCIV channel 65.
TEST_F(CascadePcivTest, AnalysisChannelFeedsItsGroupFromTheInputAndIsTakenDownWhole) {
  ASSERT_EQ(Send(PCIV_MSG_ANALYSIS_CREATE, PcivVcaCreateBody{65, 3, 1, Attr(352, 288)}), 0);
  MPP_CHN_S src{};
  ASSERT_TRUE(SourceOf({HI_ID_PCIV, 0, 65}, &src));
  EXPECT_EQ(src.enModId, HI_ID_VPSS);
  EXPECT_EQ(src.s32DevId, 101);
  EXPECT_EQ(src.s32ChnId, static_cast<HI_S32>(kVcaVpssPort));
  ASSERT_TRUE(SourceOf({HI_ID_VPSS, 101, 0}, &src));
  EXPECT_EQ(src.enModId, HI_ID_VIU);
  EXPECT_EQ(src.s32DevId, 1);
  EXPECT_EQ(src.s32ChnId, 6);
  EXPECT_EQ(plat::PcivChnState(65), 2);
  EXPECT_EQ(VcaPcivOf(1)->vpssGrp, 101u);

  // The body names just the PCIV channel, so the handler has to find the record of analysis
  // channel 1, and with it the group, from the number 65.
  ASSERT_EQ(Send(PCIV_MSG_ANALYSIS_DESTROY, uint32_t{65}), 0);
  EXPECT_FALSE(SourceOf({HI_ID_PCIV, 0, 65}, &src));
  EXPECT_FALSE(SourceOf({HI_ID_VPSS, 101, 0}, &src));
  EXPECT_EQ(plat::PcivChnState(65), 0);
  EXPECT_EQ(VcaPcivOf(1)->inUse, 0u);
  uint32_t grp = 0;
  // Asking the pool for this very number succeeds only if the group was given back. It also takes
  // the group again, which the pool set-up of the next test undoes.
  ASSERT_EQ(QueModuleChanWithGivenNum(kPoolModVpss, 101, &grp), 0);
  EXPECT_EQ(grp, 101u);  // the group went back to the pool
}

TEST_F(CascadePcivTest, FailedAnalysisBindLeavesNothingBehind) {
  // The first bind of the chain fails, once. The group and the PCIV channel taken for it must both
  // be released, or the second request could not end up with group 101 again.
  plat::MpiInjectFailure("HI_MPI_SYS_Bind", HI_ERR_SYS_BUSY, 1);
  EXPECT_EQ(Send(PCIV_MSG_ANALYSIS_CREATE, PcivVcaCreateBody{65, 3, 1, Attr(352, 288)}), -1);
  MPP_CHN_S src{};
  EXPECT_FALSE(SourceOf({HI_ID_VPSS, 101, 0}, &src));
  EXPECT_EQ(plat::PcivChnState(65), 0);
  EXPECT_EQ(VcaPcivOf(1)->inUse, 0u);
  // The host may try again and get the same group.
  ASSERT_EQ(Send(PCIV_MSG_ANALYSIS_CREATE, PcivVcaCreateBody{65, 3, 1, Attr(352, 288)}), 0);
  EXPECT_EQ(VcaPcivOf(1)->vpssGrp, 101u);
}

}  // namespace
