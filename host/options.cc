/*
 * Turns the command line into a HostEmuOptions and holds the help text. Plain options sit in three
 * tables that pair a name with a member, one loop for each kind; those with a range or format of
 * their own are handled after the tables. An argument is tried as a flag first and then as an
 * option with a value, and one that nothing claims ends the parse with a message.
 */
#include "host/options.h"

#include <cstring>

#include "host/text_util.h"

#ifndef HOSTEMU_PROFILE_DIR
// A build may define its own folder, which has to be a string literal because the help text joins
// it to its neighbours. This fallback is relative to the current folder.
#define HOSTEMU_PROFILE_DIR "host/profiles"
#endif
#ifndef HOSTEMU_DEFAULT_DSPMEDIA
#define HOSTEMU_DEFAULT_DSPMEDIA "dspmedia"
#endif

namespace {

// The member pointer names a field without naming an object; the parser applies it to the options
// being filled.
struct MsOption {
  const char* name;
  int32_t HostEmuOptions::*field;
};

// A row added here is parsed with no further code, but its help line has to be written by hand.
// All rows share the range 0 to 0x7FFFFFFF.
constexpr MsOption kMsOptions[] = {
    {"--hold-ms", &HostEmuOptions::holdMs},
    {"--ack-timeout-ms", &HostEmuOptions::ackTimeoutMs},
    {"--start-timeout-ms", &HostEmuOptions::startTimeoutMs},
    {"--task-status-timeout-ms", &HostEmuOptions::taskStatusTimeoutMs},
    {"--stop-grace-ms", &HostEmuOptions::stopGraceMs},
    {"--screenshot-every", &HostEmuOptions::screenshotEveryMs},
};

struct TextOption {
  const char* name;
  std::string HostEmuOptions::*field;
};

// The text is stored as given; whether a path exists is not looked at during parsing.
constexpr TextOption kTextOptions[] = {
    {"--profile", &HostEmuOptions::profile},   {"--dspmedia", &HostEmuOptions::dspmedia},
    {"--script", &HostEmuOptions::script},     {"--out", &HostEmuOptions::outDir},
    {"--run", &HostEmuOptions::runDir},        {"--link-trace", &HostEmuOptions::linkTrace},
    {"--vinprobe", &HostEmuOptions::vinprobe},
};

struct FlagOption {
  const char* name;
  bool HostEmuOptions::*field;
};

// Flags take no value and can only be switched on, so a field listed here needs false as its
// default.
constexpr FlagOption kFlagOptions[] = {
    {"--task-status", &HostEmuOptions::taskStatus},
    {"--keep-run", &HostEmuOptions::keepRun},
    {"--verbose", &HostEmuOptions::verbose},
};

}  // namespace

// The default paths come from the macros and the acknowledgement options from AckPolicyHelp, but
// the default numbers are typed in and have to follow the initial values in HostEmuOptions.
std::string HostEmuHelp() {
  return std::string(
             "usage: hostemu [options]\n"
             "\n"
             "Plays the host chip for one or more dspmedia processes: runs the link broker,\n"
             "starts one dspmedia per cascade position (chip ids 1, 2, ...), sends each the\n"
             "start sequence (transfer ports, the initialisation parameters built from a board\n"
             "profile, the transfer channels, the start wait and the PTS base), sends the host\n"
             "commands of a script, answers the chips' PTS requests, records what comes up, and\n"
             "stops the chips. The output folder gets hostemu.log, chip<N>.log (each chip's\n"
             "output) and summary.json. Exit status: 0 when every request was acknowledged and\n"
             "nothing went wrong, 1 when a chip stopped answering, died or sent something\n"
             "malformed (summary.json lists the errors), 2 for a usage or set-up error.\n"
             "\n"
             "options:\n"
             "  --profile FILE        board profile (default: " HOSTEMU_PROFILE_DIR "/cascade_further.profile);\n"
             "                        the format is described in host/README.md\n"
             "  --chips N             number of chips, overriding the profile's \"chips\"\n"
             "  --dspmedia PATH       the chip program (default: " HOSTEMU_DEFAULT_DSPMEDIA ")\n"
             "  --vinprobe PATH       the probe tool that a profile's \"vinprobe = GPIOTYPE\" runs\n"
             "                        before each chip (default: vinprobe beside dspmedia)\n"
             "  --script FILE         host commands to send after the start, one a line:\n"
             "                        CODE CHAN PARAM [BODY] [chip=N], BODY hex:BYTES,\n"
             "                        file:PATH or zeros:N; also \"sleep MS\" and \"taskstatus\"\n"
             "                        and \"board EVENT ...\" (a board-simulator event line\n"
             "                        appended to the chip's $DSPMEDIA_RUN/board<chip>.events)\n"
             "  --task-status         ask every chip for its task-status table after the script\n"
             "  --hold-ms MS          wait after the script before stopping the chips (default 1000)\n"
             "  --screenshot-every MS a screenshot of display 0 of the first chip every MS ms\n"
             "                        while the run waits (sleep steps, hold)\n"
             "  --out DIR             output folder (default: a fresh /tmp/hostemu-out-XXXXXX)\n"
             "  --run DIR             run folder for link.sock and phys (default: a fresh\n"
             "                        /tmp/hostemu-run-XXXXXX, removed at the end)\n"
             "  --keep-run            leave the run folder in place\n"
             "  --link-trace FILE     one line per routed link message\n"
             "  --ack-timeout-ms MS   wait for each acknowledgement (default 5000)\n"
             "  --start-timeout-ms MS wait for the answers that follow the chip's system start:\n"
             "                        the transfer channels and the start wait (default 60000)\n"
             "  --task-status-timeout-ms MS  wait for a whole task-status table (default 10000)\n"
             "  --stop-grace-ms MS    SIGTERM, then SIGKILL after this long (default 3000)\n"
             "  --pts-force 0|1       force flag of the PTS base message (default 1)\n"
             "  --verbose             echo the log on standard output\n") +
         AckPolicyHelp() +
         std::string(
             "  --help                this text\n");
}

// Starts from fresh defaults, so nothing of an earlier parse into the same object survives.
// Arguments apply from left to right, and a repeated text or time option overwrites the earlier
// value. After an error the options hold what was set up to then.
int32_t ParseHostEmuOptions(int argc, char** argv, HostEmuOptions* opts, std::string* msg) {
  *opts = HostEmuOptions{};
  opts->profile = std::string(HOSTEMU_PROFILE_DIR) + "/cascade_further.profile";
  opts->dspmedia = HOSTEMU_DEFAULT_DSPMEDIA;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // Acts only where an option name is expected: in "--script --help" the second word is taken as
    // the script's name. A bad option further left is reported first.
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
      *msg = HostEmuHelp();
      return 1;
    }
    bool done = false;
    // Flags come before the check for a value, so that "--verbose" may stand last.
    for (const FlagOption& f : kFlagOptions)
      if (!std::strcmp(a, f.name)) {
        opts->*f.field = true;
        done = true;
      }
    if (done) continue;
    // An unknown name in last place and a known one without its value both end here, hence the
    // two-way message.
    if (i + 1 >= argc) {
      *msg = std::string("unknown option or missing value: ") + a;
      return -1;
    }
    const char* v = argv[i + 1];
    for (const TextOption& t : kTextOptions)
      if (!std::strcmp(a, t.name)) {
        opts->*t.field = v;
        done = true;
      }
    for (const MsOption& m : kMsOptions)
      if (!std::strcmp(a, m.name)) {
        uint32_t n = 0;
        // The bound is the largest int32_t, so the cast below cannot turn negative. Hexadecimal is
        // taken too: "0x10" gives 16.
        if (!ParseU32(v, &n) || n > 0x7FFFFFFF) {
          *msg = std::string(a) + " takes milliseconds, not '" + v + "'";
          return -1;
        }
        opts->*m.field = static_cast<int32_t>(n);
        done = true;
      }
    // 0 means the name is not an acknowledgement option, a negative result a bad value, and a
    // positive one that it was used.
    if (int32_t r = ParseAckPolicyOption(a, v, opts->ackPolicy, msg); r != 0) {
      if (r < 0) return -1;
      done = true;
    }
    if (!std::strcmp(a, "--chips")) {
      // 0 is refused here although the field's default is 0: leaving the option out is the way to
      // take the profile's count.
      if (!ParseU32(v, &opts->chips) || opts->chips < 1 || opts->chips > 31) {
        *msg = "--chips takes 1 to 31";
        return -1;
      }
      done = true;
    }
    if (!std::strcmp(a, "--pts-force")) {
      // strcmp gives 0 for equal texts, so both being non-zero means neither matched; past this
      // check the first character decides.
      if (std::strcmp(v, "0") && std::strcmp(v, "1")) {
        *msg = "--pts-force takes 0 or 1";
        return -1;
      }
      opts->ptsForce = v[0] == '1';
      done = true;
    }
    if (!done) {
      *msg = std::string("unknown option: ") + a + " (see --help)";
      return -1;
    }
    // Steps over the value just used; flags went on above without this.
    ++i;
  }
  return 0;
}
