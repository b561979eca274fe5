/*
 * Runs the real sender thread over a link whose two ends both lie in this process: chip 0 asks,
 * the thread answers as chip 1, and the test joins the pieces and looks for values it had put in
 * the table. A second test calls the dispatch copy directly, without the link. Both write to the
 * same global table.
 */
#include "core/task_status.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "core/osal/osal.h"
#include "core/pciv_msg.h"
#include "platform/link_test_fixture.h"

namespace {

class TaskStatusTest : public LinkFixture {};

TEST_F(TaskStatusTest, AnyRequestGetsTheWholeTableIn40Pieces) {
  AsChip(0);
  ASSERT_EQ(PcivConnectMsgPort(1, 102), 0);
  AsChip(1);
  ASSERT_EQ(PcivConnectMsgPort(0, 102), 0);
  InitTaskStatus();
  g_TaskStatus[5].pos[3] = 0xC0DE;
  // The last counter of the last block lies in the final, shorter piece, so it shows that the tail
  // arrives too.
  g_TaskStatus[399].pos[99] = 0xBEEF;
  ASSERT_EQ(OSAL_TaskCreate(nullptr, 50, 40960, tskSendTaskStatus, 0), 0);
  PcivMsg req{};
  req.head = {1, 20, 7, 0};  // a body is no matter
  ASSERT_EQ(PCIV_SendMsg(1, 102, &req), 0);
  std::vector<uint8_t> table;
  uint32_t pieces = 0;
  PcivMsg m{};
  // The thread may be in its two-second sleep when the request comes; 5,000 tries with 1 ms pauses
  // outlast it.
  for (int i = 0; i < 5000 && table.size() < kTaskStatusTableBytes; ++i) {
    if (PCIV_ReadMsg(1, 102, &m) != 0) {
      usleep(1000);
      continue;
    }
    EXPECT_EQ(m.head.MsgType, 20u);
    table.insert(table.end(), m.body, m.body + m.head.MsgLen);
    ++pieces;
    if (pieces < 40) EXPECT_EQ(m.head.MsgLen, 4064u);
    else EXPECT_EQ(m.head.MsgLen, 3104u);
  }
  ASSERT_EQ(table.size(), kTaskStatusTableBytes);
  EXPECT_EQ(pieces, 40u);
  TaskStatusBlock b5{}, b399{};
  std::memcpy(&b5, table.data() + 5 * sizeof(TaskStatusBlock), sizeof(b5));
  std::memcpy(&b399, table.data() + 399 * sizeof(TaskStatusBlock), sizeof(b399));
  EXPECT_EQ(b5.pos[3], 0xC0DEu);
  EXPECT_EQ(b399.pos[99], 0xBEEFu);
  EXPECT_EQ(b399.inUse, 1u);
  // The thread keeps its port; the test leaves it open for the rest of the process.
}

TEST(TaskStatus, DispatchCountersNeedRoomFor160Bytes) {
  uint8_t buf[160];
  g_TaskStatus[5].pos[39] = 42;
  EXPECT_EQ(GetDispatchCounters(buf, 159), -1);
  EXPECT_EQ(GetDispatchCounters(buf, 160), 160);
  uint32_t w39 = 0;
  // Word 39 starts at byte 156 and fills the last four of the 160.
  std::memcpy(&w39, buf + 156, 4);
  EXPECT_EQ(w39, 42u);
}

}  // namespace
