/*
 * Runs the parser on short argument lists and checks the defaults, the stored values, the help
 * text and the refusals. Each case goes through Parse, which puts the program name in front, so
 * the lists hold options only.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int32_t Parse(std::vector<const char*> args, HostEmuOptions* o, std::string* msg) {
  args.insert(args.begin(), "hostemu");
  // The list has no closing null pointer; the parser goes by the count and only reads the strings.
  return ParseHostEmuOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), o, msg);
}

TEST(HostEmuOptions, DefaultsAndValues) {
  HostEmuOptions o;
  std::string msg;
  ASSERT_EQ(Parse({}, &o, &msg), 0) << msg;
  EXPECT_NE(o.profile.find("cascade_further.profile"), std::string::npos);
  EXPECT_FALSE(o.dspmedia.empty());
  EXPECT_EQ(o.chips, 0u);
  EXPECT_FALSE(o.taskStatus);
  EXPECT_TRUE(o.ptsForce);
  // The 0 for the hold time differs from the default 1000, so it shows that zero is really stored.
  ASSERT_EQ(Parse({"--profile", "p", "--chips", "3", "--script", "s", "--task-status", "--hold-ms", "0",
                   "--ack-timeout-ms", "0x10", "--pts-force", "0", "--keep-run", "--out", "o", "--run", "r"},
                  &o, &msg),
            0)
      << msg;
  EXPECT_EQ(o.profile, "p");
  EXPECT_EQ(o.chips, 3u);
  EXPECT_EQ(o.script, "s");
  EXPECT_TRUE(o.taskStatus);
  EXPECT_EQ(o.holdMs, 0);
  EXPECT_EQ(o.ackTimeoutMs, 16);
  EXPECT_FALSE(o.ptsForce);
  EXPECT_TRUE(o.keepRun);
  EXPECT_EQ(o.outDir, "o");
  EXPECT_EQ(o.runDir, "r");
}

TEST(HostEmuOptions, HelpNamesEveryOption) {
  HostEmuOptions o;
  std::string msg;
  ASSERT_EQ(Parse({"--help"}, &o, &msg), 1);
  // Kept by hand: a new option is checked once it is added here.
  for (const char* opt : {"--profile", "--chips", "--dspmedia", "--script", "--task-status", "--hold-ms", "--out",
                          "--run", "--keep-run", "--link-trace", "--ack-timeout-ms", "--start-timeout-ms",
                          "--task-status-timeout-ms", "--stop-grace-ms", "--pts-force", "--verbose", "--help"})
    EXPECT_NE(msg.find(opt), std::string::npos) << opt;
}

TEST(HostEmuOptions, UsageErrors) {
  // The first two fail for want of a value; 0 and 32 lie just outside 1 to 31.
  const std::vector<std::vector<const char*>> bad = {
      {"--bogus"}, {"--profile"}, {"--chips", "0"}, {"--chips", "32"}, {"--hold-ms", "-1"}, {"--pts-force", "2"},
  };
  for (const auto& args : bad) {
    HostEmuOptions o;
    std::string msg;
    EXPECT_EQ(Parse(args, &o, &msg), -1) << args[0];
    EXPECT_FALSE(msg.empty());
  }
}

}  // namespace
