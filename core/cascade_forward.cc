// Forwarding of host commands from position 0 to the further chips.
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/cascade_chan_map.h"
#include "core/cascade_master.h"
#include "core/host_cmd_table.h"
#include "core/pciv_msg.h"
#include "core/wire/le.h"
#include "platform/clock.h"
#include "vin/vin_start.h"

namespace {

constexpr uint32_t kCodeSetTime = 101;
constexpr uint32_t kCodePreview = 108;
constexpr uint32_t kCodeCascadeDisp = 109;
constexpr uint32_t kCodeDispA = 116;
constexpr uint32_t kCodeFontLib = 160;
constexpr uint32_t kCodeNoSignalPic = 215;
constexpr uint32_t kCodeZeroFont = 219;
constexpr uint32_t kCodeDecB = 225;
constexpr uint32_t kCodeAllPreview = 229;
constexpr uint32_t kNoSignalPicLen = 28160;
constexpr int32_t kForwardTimeoutMs = 2000;

// Rounds up, but never below one piece: two exactly full pieces give 2, one byte more gives 3, and
// an empty body gives 1, so a command without data is still sent.
uint32_t PieceCount(uint32_t bytes) {
  return bytes / kHostCmdPieceMaxData + (bytes != 0 && bytes % kHostCmdPieceMaxData == 0 ? 0 : 1);
}

// Decoder and display commands stay on this chip except for the three codes named here, one of
// them only while the video cascade is in use.
bool ForwardedChanType(uint32_t code, HostChanType type) {
  if (type != kChanDecoder && type != kChanDisplay) return true;
  return (code == kCodeCascadeDisp && bUseVideoCascade) || code == kCodeDispA || code == kCodeDecB;
}

}  // namespace

// Decides without sending anything. An unknown code gives a plan with `forward` false.
ForwardPlan PlanForward(int32_t chipIndex, uint32_t code, uint32_t chan, const uint32_t* pParam, bool haveBody) {
  ForwardPlan p{false, 0, 0, false};
  const HostCmdEntry* e = HostCmdLookup(code);
  if (!e || code == kCodeZeroFont || !ForwardedChanType(code, HostCmdChanType(*e))) return p;
  // An input command goes only to the chip that owns the channel. Owners are counted as positions,
  // so chip index 0 matches owner 1. kCodeAllPreview skips this test and goes to whichever chip is
  // asked for.
  if (HostCmdChanType(*e) == kChanInput && chan < kViParamCnt && code != kCodeAllPreview &&
      viParam[chan].ownerChip != static_cast<uint32_t>(chipIndex) + 1)
    return p;
  p.forward = true;
  p.bytes = HostCmdReqSize(*e);
  if (code == kCodeFontLib) {
    // The parameter names the font bytes; never more than the font area holds.
    uint32_t want = pParam ? *pParam : 0;
    if (want > kFontAreaLen) {
      printf("ForwardCmdToSlave: font of %u bytes is more than the %u-byte area, %u sent\n", want, kFontAreaLen,
             kFontAreaLen);
      want = kFontAreaLen;
    }
    p.bytes = want;
  } else if (code == kCodeNoSignalPic) {
    p.bytes = kNoSignalPicLen;
  }
  p.pieces = PieceCount(p.bytes);
  // The two preview codes wait even when no reply data is expected.
  p.wait = (HostCmdWantsReply(*e) && haveBody && HostCmdRepSize(*e) != 0) || code == kCodePreview ||
           code == kCodeAllPreview;
  return p;
}

// `pBody` is both input and output: it must hold the planned number of bytes to send, and a reply
// is written over its start.
int32_t ForwardCmdToSlave(int32_t chipIndex, uint32_t code, uint32_t chan, uint32_t* pParam, uint8_t* pBody) {
  if (chipIndex < 0 || chipIndex >= g_RemoteChips.count) {
    printf("ForwardCmdToSlave: chip index %d out of range (%d chips)\n", chipIndex, g_RemoteChips.count);
    return 0;
  }
  ForwardPlan plan = PlanForward(chipIndex, code, chan, pParam, pBody != nullptr);
  if (!plan.forward) return 0;
  if (code == kCodeSetTime && pBody) {
    // The caller's time is replaced by this chip's clock at the moment of forwarding, and the
    // change stays in the caller's buffer.
    timeval now{};
    plat::WallClockNow(&now);
    wire::WrLe32(pBody, static_cast<uint32_t>(now.tv_sec));
  }
  const HostCmdEntry* e = HostCmdLookup(code);
  const uint32_t target = static_cast<uint32_t>(g_RemoteChips.ids[chipIndex]);
  const uint32_t param = pParam ? *pParam : 0;
  auto msg = std::make_unique<PcivMsg>();
  int32_t lastResult = -1;
  // Code, channel and parameter are written again for each piece, because a waiting send can leave
  // the reply in the same message. Every piece carries the same three words and no offset, so the
  // pieces have to go in order.
  for (uint32_t i = 0; i < plan.pieces; ++i) {
    const uint32_t off = i * kHostCmdPieceMaxData;
    // All pieces are full except possibly the last, and PieceCount ensures that `off` never passes
    // the end of the body.
    const uint32_t len = std::min(kHostCmdPieceMaxData, plan.bytes - off);
    msg->head = {target, PCIV_MSG_HOST_CMD, len + kHostCmdPieceHead, 0};
    wire::WrLe32(msg->body, code);
    wire::WrLe32(msg->body + 4, chan);
    wire::WrLe32(msg->body + 8, param);
    // Without a body the further chip still gets the bytes it waits for, as zeros.
    if (pBody)
      std::memcpy(msg->body + kHostCmdPieceHead, pBody + off, len);
    else
      std::memset(msg->body + kHostCmdPieceHead, 0, len);
    lastResult = SendMsgToSlave(msg.get(), PCIV_MSGPORT_CMD, plan.wait ? 1 : 0, kForwardTimeoutMs);
  }
  // Only bytes the further chip really sent back are copied: an acknowledgement
  // without them leaves the body as it was.
  const uint32_t repSize = HostCmdRepSize(*e);
  // The reply is taken from the last piece alone. The length test comes before the subtraction
  // below, which would otherwise wrap to a huge unsigned value.
  if (HostCmdWantsReply(*e) && pBody && repSize != 0 && plan.wait && lastResult == 0 &&
      msg->head.MsgLen > kHostCmdPieceHead) {
    // The smaller of the two lengths limits the copy, so no more than the command's reply size
    // reaches the caller's buffer.
    uint32_t n = std::min(repSize, msg->head.MsgLen - kHostCmdPieceHead);
    std::memcpy(pBody, msg->body + kHostCmdPieceHead, n);
  }
  return 0;
}
