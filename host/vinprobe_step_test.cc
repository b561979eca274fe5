/*
 * Checks the probe step's text parsing and its choice of tool path on literal strings, so no tool
 * is started and no log file is needed.
 */
#include "host/vinprobe_step.h"

#include <gtest/gtest.h>

namespace {

TEST(VinprobeStep, CountsComeFromTheAdNumLine) {
  struct Case {
    const char* output;
    bool found;
    uint32_t tp2802, tp2806, tp2823, tw2964;
  };
  // The rejected outputs fail in different ways: no adNum line, a missing fourth count, text after
  // the last count, and nothing at all.
  const Case cases[] = {
      {"start vinprobe [Dec 19 2026 07:00:00]\nadNum tp2802:1,tp2806:0,tp2823:2,tw2964:4\ncmdBuf:insmod x\n", true,
       1, 0, 2, 4},
      {"adNum tp2802:0,tp2806:3,tp2823:0,tw2964:0", true, 0, 3, 0, 0},  // no line end
      {"start vinprobe [Dec 19 2026 07:00:00]\nOpen i2c device error!\n", false, 0, 0, 0, 0},
      {"adNum tp2802:1,tp2806:0,tp2823:2\n", false, 0, 0, 0, 0},
      {"adNum tp2802:1,tp2806:0,tp2823:2,tw2964:4 more\n", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    VinProbeCounts n;
    // No case holds 99, so this value shows whether a failed parse wrote to the result.
    n.tw2964 = 99;
    ASSERT_EQ(ParseAdNumLine(c.output, &n), c.found);
    if (!c.found) {
      EXPECT_EQ(n.tw2964, 99u);  // untouched
      continue;
    }
    EXPECT_EQ(n.tp2802, c.tp2802);
    EXPECT_EQ(n.tp2806, c.tp2806);
    EXPECT_EQ(n.tp2823, c.tp2823);
    EXPECT_EQ(n.tw2964, c.tw2964);
  }
}

TEST(VinprobeStep, InsmodCommandsOfTheShellLog) {
  // The last line contains insmod but does not begin with it, so it must be left out.
  EXPECT_EQ(InsmodLines("insmod extdrv/tp2823.ko gpioType=3 ProcductType=0 bSupportSD=1\n"
                        "echo x > /proc/umap/logmpp\n"
                        "insmod extdrv/tw2964.ko\n"
                        "rmmod insmod\n"),
            (std::vector<std::string>{"insmod extdrv/tp2823.ko gpioType=3 ProcductType=0 bSupportSD=1",
                                      "insmod extdrv/tw2964.ko"}));
  EXPECT_TRUE(InsmodLines("").empty());
}

TEST(VinprobeStep, ToolBesideTheChipProgramUnlessGiven) {
  HostEmuOptions o;
  o.dspmedia = "/build/core/dspmedia";
  EXPECT_EQ(VinprobePath(o), "/build/core/vinprobe");
  // A bare program name has no folder part, so the tool is expected in the current folder.
  o.dspmedia = "dspmedia";
  EXPECT_EQ(VinprobePath(o), "./vinprobe");
  o.vinprobe = "/opt/probe";
  EXPECT_EQ(VinprobePath(o), "/opt/probe");
}

}  // namespace
