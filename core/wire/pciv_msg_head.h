// Link messages between the host chip and this chip: header, ports and types.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/wire/le.h"

// Header of every link message; the body follows at offset 16.
struct PcivMsgHead {
  uint32_t Target;  // peer chip id (the host chip is 0)
  uint32_t MsgType; // PcivMsgType
  uint32_t MsgLen;  // body bytes, 0 to kPcivMsgMaxBody
  uint32_t RetVal;  // on a request: non-zero asks for an acknowledgement
};
static_assert(sizeof(PcivMsgHead) == 16);
static_assert(offsetof(PcivMsgHead, Target) == 0);
static_assert(offsetof(PcivMsgHead, MsgType) == 4);
static_assert(offsetof(PcivMsgHead, MsgLen) == 8);
static_assert(offsetof(PcivMsgHead, RetVal) == 12);

inline constexpr uint32_t kPcivMsgMaxBody = 4064;
inline constexpr uint32_t kPcivMsgBufSize = sizeof(PcivMsgHead) + kPcivMsgMaxBody;  // 4,080

// A whole message as it is read or sent: header and the largest body.
struct PcivMsg {
  PcivMsgHead head;
  uint8_t body[kPcivMsgMaxBody];
};
static_assert(sizeof(PcivMsg) == kPcivMsgBufSize);

enum PcivMsgPort : uint32_t {
  PCIV_MSGPORT_CMD = 100,        // host commands, link control, acknowledgements
  PCIV_MSGPORT_REPORT = 101,     // unsolicited upward messages and their replies
  PCIV_MSGPORT_TASKSTATUS = 102, // task-status requests and answers
  PCIV_MSGPORT_TRANS_FIRST = 103,
  PCIV_MSGPORT_TRANS_LAST = 110,
  PCIV_MSGPORT_WAIT = 1000,      // connected once while waiting for a chip
};

// Message ports 103 + 2 x channel carry the window notices, 104 + 2 x channel the
// acknowledgements of transfer channel 0 to 3.
inline constexpr uint32_t TransNoticePort(uint32_t chn) { return 103 + 2 * chn; }
inline constexpr uint32_t TransAckPort(uint32_t chn) { return 104 + 2 * chn; }

enum PcivMsgType : uint32_t {
  PCIV_MSG_HOST_CMD = 1,
  PCIV_MSG_TRANS_PORTS = 2,
  PCIV_MSG_INIT_PARA = 3,
  PCIV_MSG_WAIT_START = 4,
  PCIV_MSG_TRANS_SETUP = 5,
  PCIV_MSG_CREATE_PCIV = 6,
  PCIV_MSG_CHAN_STATUS = 8,
  PCIV_MSG_MD_RESULT = 9,
  PCIV_MSG_PREVIEW_CREATE = 11,
  PCIV_MSG_PREVIEW_BIND = 12,
  PCIV_MSG_SET_PCIV_UNBIND = 13,
  PCIV_MSG_PCIV_DESTROY = 14,
  PCIV_MSG_OSD_COLOR = 16,
  PCIV_MSG_PTS_BASE = 17,
  PCIV_MSG_GET_PTS = 18,    // on port 101: ask the host for its PTS
  PCIV_MSG_WINDOW = 18,     // on the notice ports: a window of a transfer channel
  PCIV_MSG_ACK = 19,
  PCIV_MSG_TASK_STATUS = 20,
  PCIV_MSG_VIDEO_STD = 21,
  PCIV_MSG_RELAY_FLAGS = 22,
  PCIV_MSG_VQD_RESULT = 23,
  PCIV_MSG_COAX_REPLY = 24,
  PCIV_MSG_ANALYSIS_CREATE = 25,
  PCIV_MSG_ANALYSIS_DESTROY = 26,
  PCIV_MSG_BOARD_BUILD = 27,
  PCIV_MSG_COAX_ABILITY = 28,
};

// Body of a type-1 piece: code, channel, parameter, then up to 4,052 data bytes.
inline constexpr uint32_t kHostCmdPieceHead = 12;
inline constexpr uint32_t kHostCmdPieceMaxData = kPcivMsgMaxBody - kHostCmdPieceHead;  // 4,052

// Body of type 2: the transfer-port table.
inline constexpr uint32_t kTransPortsBodyLen = 1664;
inline constexpr uint32_t kTransPortsNoticeOff = 0;
inline constexpr uint32_t kTransPortsAckOff = 576;
// The bytes of the body that are read: up to the last acknowledgement port.
inline constexpr uint32_t kTransPortsReadLen = kTransPortsAckOff + 16;

// Body of type 5: set-up of one transfer channel.
struct PcivTransSetup {
  uint32_t sendType;
  uint32_t target;
  uint32_t unused;
  uint32_t ringSize;
  uint32_t ringPhyAddr;
  uint32_t noticePort;
  uint32_t ackPort;
};
static_assert(sizeof(PcivTransSetup) == 28);

// Body of type 17: the host's PTS base.
struct PcivPtsBase {
  uint32_t force;
  uint32_t unused;
  uint64_t masterPts;  // microseconds
  uint32_t seconds;    // host time of day
  uint32_t microseconds;
};
static_assert(sizeof(PcivPtsBase) == 24);
static_assert(offsetof(PcivPtsBase, masterPts) == 8);

// Body of a window notice (type 18) and of its acknowledgement (type 19).
struct PcivWindow {
  uint32_t start;
  uint32_t end;
  uint32_t seq;
};
static_assert(sizeof(PcivWindow) == 12);

inline constexpr uint32_t kTransChanCnt = 4;
