/*
 * Sends a request through SendAwaitAck and turns its result into a true or false for the caller.
 * Success counts an acknowledgement in the run's statistics, while a failure puts one and the same
 * text into the log and the error list.
 */
#include "host/acked_request.h"

#include <cstdio>

#include "host/host_link.h"

namespace {

const char* AckResultText(AckResult r) {
  switch (r) {
    case kAckOk: return "acknowledged";
    case kAckTimeout: return "no acknowledgement";
    case kAckWrongType: return "an answer that is not an acknowledgement";
    case kAckAborted: return "no acknowledgement (the chip has ended)";
    default: return "a request that could not be sent";
  }
}

}  // namespace

bool AckedRequest(const HostCtx& ctx, uint32_t chip, uint32_t type, const std::vector<uint8_t>& body, int32_t timeoutMs,
             const std::string& what, const std::function<bool()>& giveUp) {
  // Zeroed so that the failure text has defined values to print when no reply was filled in.
  PcivMsgHead reply{};
  AckResult r = SendAwaitAck(chip, type, body.data(), static_cast<uint32_t>(body.size()), timeoutMs, &reply, giveUp);
  if (r == kAckOk) {
    ctx.stats->AddAck(chip, type);
    return true;
  }
  char text[256];
  std::snprintf(text, sizeof(text), "chip %u: %s got %s within %d ms (reply type %u, %u bytes)", chip, what.c_str(),
                AckResultText(r), timeoutMs, reply.MsgType, reply.MsgLen);
  // The text goes in as an argument because `what` may hold percent signs.
  ctx.log->Printf("%s", text);
  ctx.stats->AddError(chip, text);
  return false;
}

