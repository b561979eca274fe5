/*
 * Exchanges messages with other chips through ports of the /dev/mcc_userdev device. Connecting a
 * port stores its descriptor in a table indexed by target and port, and sending and reading look
 * it up there, so a port must be connected first. SendMsgToSlave builds a request with an optional
 * reply on top of these. A link is brought up by waiting for the target, connecting the command
 * port and sending a table of per-channel ports, which the receiving end opens with
 * PcivOpenTransPorts. That table is also kept locally under its own lock.
 */
#include "core/pciv_msg.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/osal/osal.h"
#include "core/task_status.h"
#include "platform/dev.h"
#include "platform/link_ctl.h"

namespace {

using plat::HiMccHandleAttr;

// One descriptor per (target, port); 0 or less is "not open", closing stores -1.
int g_msgPortFd[(kPcivMaxTarget + 1) * kPcivPortsPerTarget];

PcivTransPorts g_transPorts[kTransChanCnt];
std::mutex g_transPortsLock;

// Held for a whole exchange, reply included, so that two callers of SendMsgToSlave cannot take
// each other's replies.
OsalMutex g_sendMsgLock;

bool PortInRange(int32_t target, int32_t port) {
  return target >= 0 && target <= kPcivMaxTarget && port >= kPcivPortBase && port <= kPcivMaxPort;
}

// Each target owns a run of kPcivPortsPerTarget entries: target 1 with port kPcivPortBase + 2 is
// entry kPcivPortsPerTarget + 2. There is no bounds check here, so PortInRange must have passed.
int& PortFd(int32_t target, int32_t port) {
  return g_msgPortFd[target * kPcivPortsPerTarget + (port - kPcivPortBase)];
}

int InitAttr(int fd, HiMccHandleAttr* attr) { return DevIoctl(fd, plat::HI_MCC_IOC_ATTR_INIT, attr); }

}  // namespace

int32_t PcivConnectMsgPort(int32_t target, int32_t port) {
  if (!PortInRange(target, port)) {
    printf("invalid pci msg port(%d,%d)!\n", target, port);
    return -1;
  }
  // A second connect is refused, since storing a new descriptor would lose the open one.
  if (PortFd(target, port) > 0) {
    printf("pci msg port(%d,%d) have not open!\n", target, port);
    return -1;
  }
  int fd = DevOpen("/dev/mcc_userdev", O_RDWR);
  if (fd < 0) {
    printf("open pci msg dev fail!\n");
    return -1;
  }
  HiMccHandleAttr attr{};
  InitAttr(fd, &attr);
  attr.target_id = target;
  attr.port = port;
  attr.priority = 2;
  if (DevIoctl(fd, plat::HI_MCC_IOC_CONNECT, &attr) != 0) {
    printf("HI_MCC_IOC_CONNECT err, target:%d, port:%d\n", target, port);
    DevClose(fd);
    return -1;
  }
  // Stored only after the connect succeeded, so the table never refers to a descriptor that was
  // closed on the error path.
  PortFd(target, port) = fd;
  return 0;
}

int32_t PcivCloseMsgPort(int32_t target, int32_t port) {
  if (!PortInRange(target, port)) {
    printf("invalid pci msg port(%d,%d)!\n", target, port);
    return -1;
  }
  int& fd = PortFd(target, port);
  if (fd > 0) DevClose(fd);
  // The reference writes into the table. Closing a port that is not open also succeeds, and the
  // port can be connected again afterwards.
  fd = -1;
  return 0;
}

// Returns 0 for a message, kPcivReadNothing if the read gave no bytes or failed, and -1 for a bad
// or closed port or a piece shorter than the head. msg must have room for kPcivMsgBufSize bytes.
int32_t PCIV_ReadMsg(int32_t target, int32_t port, PcivMsg* msg) {
  if (!PortInRange(target, port)) {
    printf("invalid pci msg port(%d,%d)!\n", target, port);
    return -1;
  }
  int fd = PortFd(target, port);
  if (fd <= 0) {
    printf("2 you should open msg port before read message, s32TgtId=%d, s32Port=%d!\n", target, port);
    return -1;
  }
  long n = DevRead(fd, msg, kPcivMsgBufSize);
  if (n <= 0) return kPcivReadNothing;
  if (n < static_cast<long>(sizeof(PcivMsgHead))) {
    printf("%s -> read len err:%ld\n", "PCIV_ReadMsg", n);
    return -1;
  }
  // The length comes from the bytes that arrived and replaces whatever the sender put in the
  // field.
  msg->head.MsgLen = static_cast<uint32_t>(n) - sizeof(PcivMsgHead);
  return 0;
}

namespace {

// How a send went: a refusal (port out of range or not open, body too long) stays a
// refusal however often it is tried; a failed write may pass on a later try.
enum class SendOutcome { kSent, kRefused, kWriteFailed };

SendOutcome SendOnce(int32_t target, int32_t port, const PcivMsg* msg, bool logWriteFailure) {
  if (!PortInRange(target, port)) {
    printf("invalid pci msg port(%d,%d)!\n", target, port);
    return SendOutcome::kRefused;
  }
  int fd = PortFd(target, port);
  if (fd <= 0) {
    printf("1 you should open msg port before send message s32TgtId=%d, s32Port=%d!\n", target, port);
    return SendOutcome::kRefused;
  }
  // Checked before the length is used, as a larger MsgLen would make the write read past the body.
  if (msg->head.MsgLen > kPcivMsgMaxBody) {
    printf("PCIV_SendMsg write_len err:%u\n", msg->head.MsgLen);
    return SendOutcome::kRefused;
  }
  long len = static_cast<long>(sizeof(PcivMsgHead) + msg->head.MsgLen);
  long n = DevWrite(fd, msg, static_cast<size_t>(len));
  // A partial write counts as a failure, so a retry sends the whole message again.
  if (n != len) {
    if (logWriteFailure) printf("PCIV_SendMsg write_len err:%ld\n", n);
    return SendOutcome::kWriteFailed;
  }
  return SendOutcome::kSent;
}

}  // namespace

int32_t PCIV_SendMsg(int32_t target, int32_t port, const PcivMsg* msg) {
  return SendOnce(target, port, msg, true) == SendOutcome::kSent ? 0 : -1;
}

// Sends msg to the target in its head and, if wait is nonzero, polls the same port for the reply.
// With reply null the answer overwrites msg. Returns -1 on a refusal or a time-out. The write
// retries have no limit; timeoutMs covers only the reply.
int32_t SendMsgToSlave(PcivMsg* msg, int32_t port, uint32_t wait, int32_t timeoutMs, PcivMsg* reply) {
  TaskStatusBlock& ts = g_TaskStatus[kTaskBlockDispatch];
  // Slot 50 is bumped before the lock and slot 51 after it, which tells a caller queued for the
  // lock from one inside the exchange.
  BumpShared(ts.pos[50]);
  std::lock_guard<OsalMutex> g(g_sendMsgLock);
  BumpShared(ts.pos[51]);
  int32_t target = static_cast<int32_t>(msg->head.Target);
  StoreShared(ts.pos[52], msg->head.Target);
  StoreShared(ts.pos[53], msg->head.MsgType);
  // The wait flag travels in RetVal, so the caller's message is changed even when no reply is
  // wanted.
  msg->head.RetVal = wait;
  // A failed write is tried again every 50 microseconds (its text once); a refusal
  // would be refused for ever, so it ends the exchange after its one line.
  SendOutcome sent = SendOnce(target, port, msg, true);
  while (sent == SendOutcome::kWriteFailed) {
    usleep(50);
    sent = SendOnce(target, port, msg, false);
  }
  if (sent == SendOutcome::kRefused) {
    BumpShared(ts.pos[55]);
    return -1;
  }
  BumpShared(ts.pos[54]);
  int32_t result = 0;
  if (wait) {
    PcivMsg* in = reply ? reply : msg;
    // The words of a type-1 piece, for the time-out text: channel, code, parameter.
    uint32_t words[3];
    // Taken before the first read, because that read may overwrite msg.
    std::memcpy(words, msg->body, sizeof(words));
    // Time-outs below 10 ms still give one pause as the limit. The test below is "greater than",
    // so 2000 ms gives a limit of 200 and ends after 201 pauses, about 2.01 s.
    int32_t pauses = timeoutMs / 10 == 0 ? 1 : timeoutMs / 10;
    int32_t waited = 0;
    for (;;) {
      // Errors are polled through just like an empty port, until the time-out.
      if (PCIV_ReadMsg(target, port, in) == 0) break;
      if (waited > pauses) {
        printf("function %s wait slave Chip timeout,chan =%d, cmd = %d,param = %d,waitTimes=%d Target=%d "
               "MsgType=%d MsgLen=%d RetVal=%d\n",
               "SendMsgToSlave", words[1], words[0], words[2], waited, in->head.Target, in->head.MsgType,
               in->head.MsgLen, in->head.RetVal);
        result = -1;
        break;
      }
      usleep(10 * 1000);
      ++waited;
    }
  }
  BumpShared(ts.pos[55]);
  return result;
}

// Blocks without a limit until the target answers the check. The final connect is only logged if
// it fails, so 0 means that the target was seen.
int32_t PcivWaitTarget(int32_t target) {
  int fd = DevOpen("/dev/mcc_userdev", O_RDWR);
  if (fd < 0) {
    printf("open pci msg dev fail!\n");
    return -1;
  }
  printf("open msg dev ok, fd:%d\n", fd);
  HiMccHandleAttr attr{};
  if (InitAttr(fd, &attr) != 0) {
    printf("initialization for attr failed!\n");
    DevClose(fd);
    return -1;
  }
  printf("start check pci target id:%d  ... ... ... \n", target);
  for (;;) {
    attr.target_id = target;
    if (DevIoctl(fd, plat::HI_MCC_IOC_CHECK_TARGET, &attr) == 0) break;
    usleep(50);
  }
  printf("have checked pci target id:%d ok ! \n", target);
  attr.target_id = target;
  attr.port = static_cast<int32_t>(plat::kLinkWaitPort);
  attr.priority = 0;
  if (DevIoctl(fd, plat::HI_MCC_IOC_CONNECT, &attr) != 0) printf("err!file:%s line:%d\n", "pciv_msg", 113);
  DevClose(fd);
  return 0;
}

namespace {

// Opens the device and reads the local chip id; the descriptor, or -1.
int OpenWithLocalId(HiMccHandleAttr* attr, int32_t* pLocalId) {
  int fd = DevOpen("/dev/mcc_userdev", O_RDWR);
  if (fd < 0) {
    printf("open mcc dev fail\n");
    return -1;
  }
  InitAttr(fd, attr);
  int32_t id = DevIoctl(fd, plat::HI_MCC_IOC_GET_LOCAL_ID, attr);
  if (pLocalId) *pLocalId = id;
  printf("pci local id is %d \n", id);
  return fd;
}

}  // namespace

int32_t PcivGetLocalId(int32_t* pLocalId) {
  HiMccHandleAttr attr{};
  int fd = OpenWithLocalId(&attr, pLocalId);
  if (fd < 0) return -1;
  attr.target_id = 0;
  attr.port = 0;
  attr.priority = 0;
  DevIoctl(fd, plat::HI_MCC_IOC_CONNECT, &attr);
  DevClose(fd);
  printf("PcivGetLocalId ok!\n");
  return 0;
}

// pIds needs room for kMccMaxRemoteIds entries, or may be null to get just the count.
int32_t PcivGetRemoteIds(int32_t* pLocalId, int32_t* pIds, int32_t* pCount) {
  HiMccHandleAttr attr{};
  int fd = OpenWithLocalId(&attr, pLocalId);
  if (fd < 0) return -1;
  if (DevIoctl(fd, plat::HI_MCC_IOC_GET_REMOTE_ID, &attr) != 0) {
    printf("get pci remote id fail \n");
    DevClose(fd);
    return -1;
  }
  int32_t n = 0;
  // The list ends at -1 or when the array is full: 1, 2, -1 gives a count of 2.
  while (n < plat::kMccMaxRemoteIds && attr.remote_id[n] != -1) {
    if (pIds) pIds[n] = attr.remote_id[n];
    printf("get pci remote id : %d \n", attr.remote_id[n]);
    ++n;
  }
  if (pCount) *pCount = n;
  DevClose(fd);
  return 0;
}

void PcivClearTransPorts() {
  std::lock_guard<std::mutex> g(g_transPortsLock);
  std::memset(g_transPorts, 0, sizeof(g_transPorts));
}

// Returns a copy made under the lock; a channel out of range gives a pair of zeros.
PcivTransPorts PcivGetTransPorts(uint32_t chn) {
  std::lock_guard<std::mutex> g(g_transPortsLock);
  return chn < kTransChanCnt ? g_transPorts[chn] : PcivTransPorts{};
}

// Reads one little-endian notice and ack port per channel, the layout PcivSendPortTable writes,
// and connects them to target 0. A failed connect is logged and the loop goes on.
int32_t PcivOpenTransPorts(const PcivMsg* msg) {
  for (uint32_t chn = 0; chn < kTransChanCnt; ++chn) {
    uint32_t notice = wire::RdLe32(msg->body + kTransPortsNoticeOff + 4 * chn);
    uint32_t ack = wire::RdLe32(msg->body + kTransPortsAckOff + 4 * chn);
    {
      // The lock covers just the table entry and is released before the device calls.
      std::lock_guard<std::mutex> g(g_transPortsLock);
      g_transPorts[chn] = {notice, ack};
    }
    if (PcivConnectMsgPort(0, static_cast<int32_t>(notice)) != 0) printf("err!file:%s line:%d\n", "pciv_msg", 476);
    if (PcivConnectMsgPort(0, static_cast<int32_t>(ack)) != 0) printf("err!file:%s line:%d\n", "pciv_msg", 482);
  }
  return 0;
}

int32_t PcivSendPortTable(int32_t target) {
  auto owned = std::make_unique<PcivMsg>();
  PcivMsg& msg = *owned;
  std::memset(&msg, 0, sizeof(msg));
  for (uint32_t chn = 0; chn < kTransChanCnt; ++chn) {
    uint32_t notice = TransNoticePort(chn), ack = TransAckPort(chn);
    {
      std::lock_guard<std::mutex> g(g_transPortsLock);
      g_transPorts[chn] = {notice, ack};
    }
    // The local ends are connected before the table is sent, so they exist by the time the target
    // learns the numbers.
    PcivConnectMsgPort(target, static_cast<int32_t>(notice));
    PcivConnectMsgPort(target, static_cast<int32_t>(ack));
    wire::WrLe32(msg.body + kTransPortsNoticeOff + 4 * chn, notice);
    wire::WrLe32(msg.body + kTransPortsAckOff + 4 * chn, ack);
  }
  msg.head.Target = static_cast<uint32_t>(target);
  msg.head.MsgType = PCIV_MSG_TRANS_PORTS;
  msg.head.MsgLen = kTransPortsBodyLen;
  if (SendMsgToSlave(&msg, PCIV_MSGPORT_CMD, 1, 2000) != 0) printf("err!file:%s line:%d\n", "pciv_msg", 438);
  printf("waiting read echo ok!\n");
  return 0;
}

// The order matters: the port table travels over the command port, which can be connected once the
// target is up. A failed step is logged and the next one still runs.
int32_t PcivInitRemoteLink(int32_t target) {
  if (PcivWaitTarget(target) != 0) printf("err!file:%s line:%d\n", "pciv_msg", 516);
  if (PcivConnectMsgPort(target, PCIV_MSGPORT_CMD) != 0) printf("err!file:%s line:%d\n", "pciv_msg", 523);
  if (PcivSendPortTable(target) != 0) printf("err!file:%s line:%d\n", "pciv_msg", 530);
  return 0;
}
