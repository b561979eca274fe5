// The message port layer over "/dev/mcc_userdev": ports per (target, port), reads and
// writes of link messages, and the request-and-reply primitive.
#pragma once

#include <cstdint>

#include "core/wire/pciv_msg_head.h"

inline constexpr int32_t kPcivMaxTarget = 31;
inline constexpr int32_t kPcivPortBase = 100;
inline constexpr int32_t kPcivPortsPerTarget = 129;  // ports 100 to 228
inline constexpr int32_t kPcivMaxPort = 227;         // highest port the operations accept
inline constexpr int32_t kPcivReadNothing = 3883;    // PCIV_ReadMsg: nothing there

int32_t PcivConnectMsgPort(int32_t target, int32_t port);
int32_t PcivCloseMsgPort(int32_t target, int32_t port);
// Reads one message into `msg` (kPcivMsgBufSize bytes); 0, kPcivReadNothing or -1.
int32_t PCIV_ReadMsg(int32_t target, int32_t port, PcivMsg* msg);
// Sends the header and MsgLen body bytes; the caller fills all four header fields.
int32_t PCIV_SendMsg(int32_t target, int32_t port, const PcivMsg* msg);

// Sends `msg` to its Target on `port` under one process-wide mutex, RetVal set to
// `wait`; with `wait` non-zero reads the reply into `reply` (or, without one, into
// `msg`). A failed write is retried until it goes; a message that cannot be sent at
// all (port out of range or not open, body too long) returns -1 at once. Returns 0,
// or -1 when no reply came within timeoutMs or the message was refused.
int32_t SendMsgToSlave(PcivMsg* msg, int32_t port, uint32_t wait, int32_t timeoutMs, PcivMsg* reply = nullptr);

int32_t PcivWaitTarget(int32_t target);
int32_t PcivGetLocalId(int32_t* pLocalId);
int32_t PcivGetRemoteIds(int32_t* pLocalId, int32_t* pIds, int32_t* pCount);

// The transfer-port table: notice and acknowledgement port of each transfer channel.
struct PcivTransPorts {
  uint32_t noticePort;
  uint32_t ackPort;
};
void PcivClearTransPorts();
PcivTransPorts PcivGetTransPorts(uint32_t chn);
// Handler of link message type 2.
int32_t PcivOpenTransPorts(const PcivMsg* msg);
// Cascade position 0: assigns and connects the transfer ports of `target` and sends
// it the table.
int32_t PcivSendPortTable(int32_t target);
int32_t PcivInitRemoteLink(int32_t target);
