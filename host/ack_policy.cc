/*
 * Turns the --ack-* command line options into settings in an array with one AckPolicy per transfer
 * channel. Two tables pair an option name with a pointer to the member it sets, one for switches
 * and one for numbers, and ParseAckPolicyOption looks the name up in both. The value is parsed
 * completely before a policy is written, so a refused option leaves the array as it was. A new
 * option needs a table row and its lines in AckPolicyHelp.
 */
#include "host/ack_policy.h"

#include <cstring>

#include "host/text_util.h"

namespace {

struct NumOption {
  const char* name;
  uint32_t AckPolicy::*field;
};
constexpr NumOption kNumOptions[] = {
    {"--ack-delay", &AckPolicy::delayMs},
    {"--ack-withhold", &AckPolicy::withholdMs},
    {"--ack-withhold-count", &AckPolicy::withholdCount},
};

struct FlagOption {
  const char* name;
  bool AckPolicy::*field;
};
constexpr FlagOption kFlagOptions[] = {
    {"--ack-reorder", &AckPolicy::reorder},
    {"--ack-bogus", &AckPolicy::bogus},
    {"--ack-cumulative", &AckPolicy::cumulative},
};

// "0" to "3" or "all": the first and last channel.
bool ParseChans(std::string_view v, uint32_t* first, uint32_t* last) {
  if (v == "all") {
    *first = 0;
    *last = kTransChanCnt - 1;
    return true;
  }
  uint32_t c = 0;
  // The number is unsigned, so the upper bound is the one range check needed before it indexes the
  // policies.
  if (!ParseU32(v, &c) || c >= kTransChanCnt) return false;
  *first = *last = c;
  return true;
}

}  // namespace

int32_t ParseAckPolicyOption(const char* name, const char* value, AckPolicy (&policies)[kTransChanCnt],
                             std::string* msg) {
  uint32_t first = 0, last = 0;
  for (const FlagOption& f : kFlagOptions) {
    if (std::strcmp(name, f.name)) continue;
    if (!ParseChans(value, &first, &last)) {
      *msg = std::string(name) + " takes a transfer channel 0 to 3 or all, not '" + value + "'";
      return -1;
    }
    for (uint32_t c = first; c <= last; ++c) policies[c].*f.field = true;
    return 1;
  }
  for (const NumOption& o : kNumOptions) {
    // Whole names are compared, which keeps --ack-withhold from being taken for
    // --ack-withhold-count.
    if (std::strcmp(name, o.name)) continue;
    std::string_view v(value);
    size_t colon = v.find(':');
    uint32_t n = 0;
    // "2:500" gives channel 2 the number 500, and "all:500" gives it to every channel. The test
    // for a missing colon must stay first: npos + 1 wraps to 0, and the whole value would be read
    // as the number.
    if (colon == std::string_view::npos || !ParseChans(v.substr(0, colon), &first, &last) ||
        !ParseU32(v.substr(colon + 1), &n)) {
      *msg = std::string(name) + " takes CHANNEL:NUMBER (channel 0 to 3 or all), not '" + value + "'";
      return -1;
    }
    for (uint32_t c = first; c <= last; ++c) policies[c].*o.field = n;
    return 1;
  }
  return 0;
}

const char* AckPolicyHelp() {
  return "  --ack-delay C:MS      acknowledge each window of transfer channel C (0 to 3, or\n"
         "                        all) MS milliseconds after it came\n"
         "  --ack-withhold C:MS   acknowledge nothing of channel C for the first MS ms of the\n"
         "                        run's reading, then everything held\n"
         "  --ack-withhold-count C:N  acknowledge nothing of channel C before N windows came\n"
         "  --ack-reorder C       acknowledge channel C's windows in swapped pairs\n"
         "  --ack-bogus C         send an acknowledgement whose end is no window's end\n"
         "                        before each real one of channel C\n"
         "  --ack-cumulative C    acknowledge only the last of channel C's windows that are\n"
         "                        due: its end frees the ring for all of them\n";
}
