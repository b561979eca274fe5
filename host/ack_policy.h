// How the host acknowledges the windows of each transfer channel: at once, or
// delayed, withheld for a time or a number of windows, in swapped pairs, with a
// bogus acknowledgement before each real one, or once for all the windows that are
// due (tests of the chip's sender).
#pragma once

#include <cstdint>
#include <string>

#include "core/wire/pciv_msg_head.h"

struct AckPolicy {
  uint32_t delayMs = 0;        // each acknowledgement waits this long after its window
  uint32_t withholdMs = 0;     // none goes out before this long after the reading starts
  uint32_t withholdCount = 0;  // none goes out before this many windows have come
  bool reorder = false;        // acknowledgements go in swapped pairs
  bool bogus = false;          // each is preceded by one whose end lies past the ring
  bool cumulative = false;     // one acknowledgement, of the last window due, for all due
};

// Takes an --ack-* option (`name` and its value "C:N", or "C" for the switches; C a
// channel 0 to 3 or "all"). 1 when taken, 0 when `name` is no ack option, -1 on a
// bad value (`msg` says why).
int32_t ParseAckPolicyOption(const char* name, const char* value, AckPolicy (&policies)[kTransChanCnt],
                             std::string* msg);
// The --help lines of those options.
const char* AckPolicyHelp();
