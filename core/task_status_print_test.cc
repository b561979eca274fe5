// The console prints of position 0: a further chip's table fetched over port 102,
// and the VPSS group map.
#include "core/task_status_print.h"

#include <fcntl.h>

#include <string>
#include <vector>

#include "core/cascade_chan_map.h"
#include "core/cascade_master.h"
#include "core/dsp_init_para.h"
#include "core/pciv_msg.h"
#include "core/task_status.h"
#include "platform/dev.h"
#include "platform/link_ctl.h"
#include "platform/link_test_fixture.h"
#include "vin/vi_param.h"

namespace {

constexpr int32_t kFurtherChip = 2;

// Position 0 (chip 0) asks further chip 2, whose answers the test queues on a
// descriptor of its own.
class TaskStatusPrintTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    // Both ends of the port are opened in this process: first chip 0's towards chip 2, then chip
    // 2's towards chip 0.
    AsChip(0);
    ASSERT_EQ(PcivConnectMsgPort(kFurtherChip, PCIV_MSGPORT_TASKSTATUS), 0);
    AsChip(kFurtherChip);
    fd_ = DevOpen("/dev/mcc_userdev", O_RDWR);
    ASSERT_GE(fd_, 0);
    plat::HiMccHandleAttr attr{};
    attr.target_id = 0;
    attr.port = PCIV_MSGPORT_TASKSTATUS;
    attr.priority = 2;
    ASSERT_EQ(DevIoctl(fd_, plat::HI_MCC_IOC_CONNECT, &attr), 0);
    // The code under test has to run as chip 0 again.
    AsChip(0);
    // Saved before the overwrite, so that TearDown can put the process-wide list back.
    saved_ = g_RemoteChips;
    g_RemoteChips.count = 1;
    g_RemoteChips.ids[0] = kFurtherChip;
  }
  void TearDown() override {
    g_RemoteChips = saved_;
    DevClose(fd_);
    PcivCloseMsgPort(kFurtherChip, PCIV_MSGPORT_TASKSTATUS);
    LinkFixture::TearDown();
  }
  // The further chip's answer: the table in `pieces` of the 40 type-20 messages.
  void Answer(const std::vector<TaskStatusBlock>& table, uint32_t pieces) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(table.data());
    // Piece 39 starts at byte 158,496 and carries the last 3,104 bytes; those before it are full.
    for (uint32_t i = 0; i < pieces; ++i) {
      PcivMsg m{};
      const uint32_t off = i * kPcivMsgMaxBody;
      const uint32_t len = std::min(kPcivMsgMaxBody, kTaskStatusTableBytes - off);
      m.head = {0, PCIV_MSG_TASK_STATUS, len, 0};
      std::memcpy(m.body, bytes + off, len);
      // Only the head and the used part of the body are written. A failed ASSERT leaves this
      // helper, not the test that called it.
      ASSERT_EQ(DevWrite(fd_, &m, sizeof(PcivMsgHead) + len), static_cast<long>(sizeof(PcivMsgHead) + len));
    }
  }
  static std::vector<TaskStatusBlock> Table() {
    // The blocks start out zeroed, so the expected output can be compared exactly.
    std::vector<TaskStatusBlock> t(kTaskStatusBlocks);
    t[7].inUse = 1;
    t[7].pos[3] = 42;
    t[8].pos[5] = 9;  // not in use: sent, never printed
    return t;
  }

  int fd_ = -1;
  RemoteChips saved_{};
};

TEST_F(TaskStatusPrintTest, AFurtherChipsCompleteTablePrintsItsBlocksInUse) {
  // The answers are queued before the question, because the call holds this thread until the table
  // is complete or the time is up.
  Answer(Table(), kTaskStatusPieces);
  testing::internal::CaptureStdout();
  EXPECT_EQ(PrintSlaveTaskStatus(0, 2000), 0);
  std::string out = testing::internal::GetCapturedStdout();
  // The blank line comes first, and %2u pads the 3 to two columns.
  EXPECT_EQ(out, "\n*****slave[0] task 7*****\n pos:  3, count: 42\n");
}

TEST_F(TaskStatusPrintTest, AnIncompleteTableTimesOutAndPrintsNoCounters) {
  // 39 pieces give 158,496 of 161,600 bytes, so the loop keeps waiting until the 100 ms are over.
  Answer(Table(), kTaskStatusPieces - 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(PrintSlaveTaskStatus(0, 100), -1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "[printTaskStatus]time out!\n");
  // Index 1 equals the count, so the call returns before it sends or prints anything.
  EXPECT_EQ(PrintSlaveTaskStatus(1, 100), -1);  // no such further chip
}

TEST_F(TaskStatusPrintTest, PositionZeroPrintsItsTableAndTheVpssMapAFurtherChipNothing) {
  DspInitPara* d = AttachDspInitPara();
  d->encChanCnt = 2;
  d->viType = 0;  // no cascade: no further chip is asked
  viParam[1].mainVpssGrp = 4;
  viParam[1].secondVpssGrp = 20;
  viParam[1].smd2VpssGrp = 33;
  g_VideoCascadeInfo[1] = {1, 2, 3, 85 + 1};
  // At position 1 nothing is printed, yet the argument still comes back.
  d->dspIdx = 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(printTaskStatus(77), 77u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  d->dspIdx = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(printTaskStatus(77), 77u);
  std::string out = testing::internal::GetCapturedStdout();
  // Only fragments are compared, since the output also holds counters and groups this test does
  // not set.
  for (const char* line :
       {"VPSS_BASE_FOR_VI: chan 1 - bindVpssGrp 4,bindSubVpssGrp 20,bindVqdVpssGrp 0,bindSmdVpssGrp "
        "0,bindSmdSubVpssGrp 33\n",
        "VPSS_BASE_FOR_VIDEO_CAS:dispChan 1, vpssGrp 86\n", "VPSS_FOR_ZOOM: zoomVpssGrp "})
    EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
  EXPECT_EQ(out.find("VPSS_BASE_FOR_VI: chan 2 "), std::string::npos);
  // SetUp lists one further chip, so it is the variant alone that keeps it from being asked.
  EXPECT_EQ(out.find("slave["), std::string::npos);
  // These records are process-wide and would otherwise show up in later tests.
  g_VideoCascadeInfo[1] = {};
  viParam[1] = {};
}

}  // namespace
