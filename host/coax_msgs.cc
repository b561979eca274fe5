/*
 * Turns the bodies of three coax reports into structs or a number, and a reply into text. Each
 * decoder checks the length before it reads a byte, then the channel where the body has one, and
 * fills its output only when these checks pass.
 */
#include "host/coax_msgs.h"

#include <cstdio>

#include "core/wire/le.h"

namespace {

bool SizeOk(const char* what, uint32_t len, uint32_t want, std::string* err) {
  if (len == want) return true;
  *err = std::string(what) + " of " + std::to_string(len) + " bytes, not " + std::to_string(want);
  return false;
}

bool ChanOk(const char* what, uint32_t chan, std::string* err) {
  if (chan <= kCoaxMaxChan) return true;
  *err = std::string(what) + " for channel " + std::to_string(chan) + ", outside 0 to " + std::to_string(kCoaxMaxChan);
  return false;
}

}  // namespace

int32_t DecodeCoaxReply(const uint8_t* body, uint32_t len, CoaxReplyMsg* out, std::string* err) {
  if (!SizeOk("coax reply", len, kCoaxReplyLen, err) || !ChanOk("coax reply", body[0], err)) return -1;
  out->chan = body[0];
  uint8_t sum = 0;
  for (uint32_t i = 0; i < 8; ++i) out->bytes[i] = body[1 + i];
  // The sum wraps at 256: b5 + 87 + 01 + 01 is 0x13e, which matches a last byte of 3e. A mismatch
  // is only recorded in sumOk; the reply still decodes with 0.
  for (uint32_t i = 0; i < 7; ++i) sum = static_cast<uint8_t>(sum + out->bytes[i]);
  out->sumOk = sum == out->bytes[7];
  return 0;
}

int32_t DecodeAdBuild(const uint8_t* body, uint32_t len, uint32_t* out, std::string* err) {
  if (!SizeOk("AD build", len, kAdBuildLen, err)) return -1;
  *out = wire::RdLe32(body);
  return 0;
}

int32_t DecodeCoaxAbility(const uint8_t* body, uint32_t len, CoaxAbilityMsg* out, std::string* err) {
  if (!SizeOk("coax ability", len, kCoaxAbilityLen, err) || !ChanOk("coax ability", body[0], err)) return -1;
  out->chan = body[0];
  out->capable = body[1];
  return 0;
}

std::string DescribeCoaxReply(const CoaxReplyMsg& m) {
  std::string s = "chan " + std::to_string(m.chan) + ":";
  char b[4];
  for (uint8_t v : m.bytes) {
    // A space, two hex digits and the terminator fill the four-byte buffer exactly.
    std::snprintf(b, sizeof(b), " %02x", v);
    s += b;
  }
  if (!m.sumOk) s += " (bad sum)";
  return s;
}
