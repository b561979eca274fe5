/*
 * Connects a chip's message ports and runs one blocking request and answer at a time on the
 * command port, polling against a deadline.
 */
#include "host/host_link.h"

#include <time.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "core/pciv_msg.h"

namespace {
// Time-outs run on the machine's clock, whatever rate the chips' clock runs at.
uint64_t RealUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}
}  // namespace

int32_t ConnectChipPorts(uint32_t chip) {
  int32_t result = 0;
  const int32_t target = static_cast<int32_t>(chip);
  // A port that fails does not end the loops: the rest are still tried, and -1 tells of at least
  // one failure.
  for (uint32_t port : {PCIV_MSGPORT_CMD, PCIV_MSGPORT_REPORT, PCIV_MSGPORT_TASKSTATUS})
    if (PcivConnectMsgPort(target, static_cast<int32_t>(port)) != 0) result = -1;
  for (uint32_t chn = 0; chn < kTransChanCnt; ++chn) {
    if (PcivConnectMsgPort(target, static_cast<int32_t>(TransNoticePort(chn))) != 0) result = -1;
    if (PcivConnectMsgPort(target, static_cast<int32_t>(TransAckPort(chn))) != 0) result = -1;
  }
  return result;
}

AckResult SendAwaitAck(uint32_t chip, uint32_t type, const uint8_t* body, uint32_t len, int32_t timeoutMs,
                       PcivMsgHead* reply, const std::function<bool()>& giveUp) {
  // Checked before the copy below; a null body is allowed only with a length of 0.
  if (len > kPcivMsgMaxBody || (len && !body)) return kAckBadRequest;
  auto req = std::make_unique<PcivMsg>();
  auto rep = std::make_unique<PcivMsg>();
  req->head = {chip, type, len, 1};
  if (len) std::memcpy(req->body, body, len);
  std::memset(&rep->head, 0, sizeof(rep->head));
  const int32_t target = static_cast<int32_t>(chip);
  const uint64_t deadline = RealUs() + static_cast<uint64_t>(timeoutMs) * 1000;
  uint64_t nextCheck = 0;
  bool sent = false;
  for (;;) {
    // Retried on each pass until one send succeeds, so the request goes out once.
    if (!sent) sent = PCIV_SendMsg(target, PCIV_MSGPORT_CMD, req.get()) == 0;
    if (sent && PCIV_ReadMsg(target, PCIV_MSGPORT_CMD, rep.get()) == 0) break;
    uint64_t now = RealUs();
    // Looked at after the read, so even a time-out of 0 gets one try.
    if (now >= deadline) {
      if (reply) *reply = rep->head;
      // A request that could never be sent is no time-out.
      return sent ? kAckTimeout : kAckBadRequest;
    }
    if (giveUp && now >= nextCheck) {
      if (giveUp()) return kAckAborted;
      nextCheck = now + 50000;
    }
    usleep(sent ? 1000 : 50);
  }
  if (reply) *reply = rep->head;
  // The first message of whatever type ends the wait.
  return rep->head.MsgType == PCIV_MSG_ACK ? kAckOk : kAckWrongType;
}
