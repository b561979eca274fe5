/*
 * Drives the broker through "/dev/mcc_userdev" as several chips in one process: connect, write a
 * message with its head, read it on the peer's side. The tests cover routing, queueing for a late
 * reader, refused connects, malformed messages and the control queries.
 */
#include "platform/link_broker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "core/wire/pciv_msg_head.h"
#include "platform/dev.h"
#include "platform/link_ctl.h"
#include "platform/link_test_fixture.h"

namespace {

using plat::HiMccHandleAttr;

class LinkBrokerTest : public LinkFixture {
 protected:
  // Returns the connected descriptor, or -1 with the device closed again when the connect is
  // refused. AsChip comes before the open, so that the device acts for that chip.
  int Connect(int chip, int target, int port) {
    AsChip(chip);
    int fd = DevOpen("/dev/mcc_userdev", O_RDWR);
    HiMccHandleAttr a{};
    DevIoctl(fd, plat::HI_MCC_IOC_ATTR_INIT, &a);
    a.target_id = target;
    a.port = port;
    a.priority = 2;
    if (DevIoctl(fd, plat::HI_MCC_IOC_CONNECT, &a) != 0) {
      DevClose(fd);
      return -1;
    }
    return fd;
  }
  // Body bytes count up from 0 and RetVal is 7, so a receiver can check both. The result includes
  // the 16-byte head: a body of 40 gives 56.
  static long Send(int fd, uint32_t target, uint32_t type, uint32_t len) {
    PcivMsg m{};
    m.head = {target, type, len, 7};
    for (uint32_t i = 0; i < len; ++i) m.body[i] = static_cast<uint8_t>(i);
    return DevWrite(fd, &m, sizeof(PcivMsgHead) + len);
  }
  // Reads one message, waiting up to a second for it.
  static long Recv(int fd, PcivMsg* m) {
    // A read of 0 means nothing has arrived yet; an error is returned at once.
    for (int i = 0; i < 1000; ++i) {
      long n = DevRead(fd, m, sizeof(*m));
      if (n != 0) return n;
      usleep(1000);
    }
    return 0;
  }
};

TEST_F(LinkBrokerTest, RoutesToThePeerEndpointAndNamesTheSender) {
  int host = Connect(0, 3, 100);
  int chip = Connect(3, 0, 100);
  ASSERT_GT(host, 0);
  ASSERT_GT(chip, 0);
  ASSERT_EQ(Send(host, 3, 1, 40), 56);
  PcivMsg m{};
  ASSERT_EQ(Recv(chip, &m), 56);
  EXPECT_EQ(m.head.Target, 0u);  // where it came from
  EXPECT_EQ(m.head.MsgType, 1u);
  EXPECT_EQ(m.head.MsgLen, 40u);
  EXPECT_EQ(m.head.RetVal, 7u);
  EXPECT_EQ(m.body[39], 39);
  ASSERT_EQ(Send(chip, 0, 19, 0), 16);
  ASSERT_EQ(Recv(host, &m), 16);
  EXPECT_EQ(m.head.Target, 3u);
  DevClose(host);
  DevClose(chip);
}

TEST_F(LinkBrokerTest, QueuesUntilTheReaderConnectsAndKeepsOrder) {
  int host = Connect(0, 2, 101);
  // Chip 2 has no connection yet, so these wait in the broker. Type and length both equal t, which
  // exposes a swapped or lost message.
  for (uint32_t t = 1; t <= 5; ++t) ASSERT_EQ(Send(host, 2, t, t), static_cast<long>(16 + t));
  int chip = Connect(2, 0, 101);
  ASSERT_GT(chip, 0);
  for (uint32_t t = 1; t <= 5; ++t) {
    PcivMsg m{};
    ASSERT_EQ(Recv(chip, &m), static_cast<long>(16 + t));
    EXPECT_EQ(m.head.MsgType, t);
  }
  DevClose(host);
  DevClose(chip);
}

TEST_F(LinkBrokerTest, RefusesASecondConnectOfOneEndpointAndMalformedMessages) {
  int a = Connect(1, 0, 102);
  ASSERT_GT(a, 0);
  EXPECT_EQ(Connect(1, 0, 102), -1);
  // The mirrored endpoint {0, 1, 102} is a different one, so it is accepted.
  int host = Connect(0, 1, 102);
  // Target other than the connected peer, and a length that does not match.
  ASSERT_EQ(Send(a, 5, 20, 0), 16);
  PcivMsg bad{};
  // The head announces 100 body bytes, but the 20 written hold only 4.
  bad.head = {0, 20, 100, 0};
  ASSERT_EQ(DevWrite(a, &bad, 20), 20);
  ASSERT_EQ(Send(a, 0, 21, 4), 20);
  PcivMsg m{};
  ASSERT_EQ(Recv(host, &m), 20);  // only the good one arrives
  EXPECT_EQ(m.head.MsgType, 21u);
  // Needs no wait: the good message followed the two bad ones on the same connection, so both were
  // counted before it arrived.
  EXPECT_EQ(broker_.Dropped(), 2u);
  DevClose(a);
  DevClose(host);
}

TEST_F(LinkBrokerTest, AnswersCheckTargetAndRemoteIds) {
  AsChip(4);
  int probe = DevOpen("/dev/mcc_userdev", O_RDWR);
  HiMccHandleAttr a{};
  DevIoctl(probe, plat::HI_MCC_IOC_ATTR_INIT, &a);
  a.target_id = 0;
  EXPECT_NE(DevIoctl(probe, plat::HI_MCC_IOC_CHECK_TARGET, &a), 0);  // no host yet
  int host = Connect(0, 4, 100);
  int other = Connect(2, 0, 100);
  AsChip(4);
  a.target_id = 0;
  EXPECT_EQ(DevIoctl(probe, plat::HI_MCC_IOC_CHECK_TARGET, &a), 0);
  EXPECT_EQ(DevIoctl(probe, plat::HI_MCC_IOC_GET_LOCAL_ID, &a), 4);
  ASSERT_EQ(DevIoctl(probe, plat::HI_MCC_IOC_GET_REMOTE_ID, &a), 0);
  // The ids come sorted, without the asking chip 4, and -1 fills the rest.
  EXPECT_EQ(a.remote_id[0], 0);
  EXPECT_EQ(a.remote_id[1], 2);
  EXPECT_EQ(a.remote_id[2], -1);
  DevClose(probe);
  DevClose(host);
  DevClose(other);
}

}  // namespace
