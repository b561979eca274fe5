/*
 * Parses scripts from text and checks the resulting steps, then feeds in bad lines one at a time
 * and checks that each is refused under its line number.
 */
#include "host/cmd_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

TEST(CmdScript, ParsesEveryKindOfStep) {
  std::string dir = testing::TempDir();
  {
    // The inner block closes the stream, so the bytes are on disk before the script reads them.
    std::ofstream f(dir + "/body.bin", std::ios::binary);
    f << "xyz";
  }
  const std::string text =
      "# a comment line\n"
      "\n"
      "125 0 7 hex:00A1ff   # trailing comment\n"
      "0x7d 2 0x10 file:body.bin chip=2\n"
      "102 5 0\n"
      "216 1 0 zeros:5\n"
      "sleep 250\n"
      "taskstatus chip=1\n";
  std::vector<ScriptStep> steps;
  std::string err;
  ASSERT_EQ(ParseCmdScript(text, dir, &steps, &err), 0) << err;
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(steps[0].line, 3u);
  EXPECT_EQ(steps[0].code, 125u);
  EXPECT_EQ(steps[0].param, 7u);
  EXPECT_EQ(steps[0].body, (std::vector<uint8_t>{0x00, 0xA1, 0xFF}));
  EXPECT_EQ(steps[0].chip, 0u);
  // 0x7d is 125, the same code as in the step before, written in hex.
  EXPECT_EQ(steps[1].code, 125u);
  EXPECT_EQ(steps[1].chan, 2u);
  EXPECT_EQ(steps[1].param, 16u);
  EXPECT_EQ(steps[1].body, (std::vector<uint8_t>{'x', 'y', 'z'}));
  EXPECT_EQ(steps[1].chip, 2u);
  EXPECT_TRUE(steps[2].body.empty());
  EXPECT_EQ(steps[3].body, std::vector<uint8_t>(5, 0));
  // The type sits in `kind`, and `ms` is used instead of the command numbers.
  EXPECT_EQ(steps[4].kind, ScriptStep::kSleep);
  EXPECT_EQ(steps[4].ms, 250u);
  EXPECT_EQ(steps[5].kind, ScriptStep::kTaskStatus);
  EXPECT_EQ(steps[5].chip, 1u);
}

TEST(CmdScript, RefusesBadLinesNamingThem) {
  // Each line breaks one rule. In the last, 4294967296 is 2^32, one more than 32 bits hold;
  // zeros:99999999 exceeds the limit of 1048576 bytes; and "sleep 10 chip=1" is wrong only in
  // naming a chip.
  const char* bad[] = {
      "125 0",                  // too few numbers
      "125 0 0 hex:abc",        // odd digit count
      "125 0 0 hex:zz",         // not hex
      "125 0 x",                // not a number
      "125 0 0 blob:12",        // unknown body kind
      "125 0 0 file:missing.bin",
      "125 0 0 zeros:99999999",  // above the body limit
      "125 0 0 chip=32",
      "sleep",
      "sleep 10 chip=1",
      "taskstatus now",
      "125 0 0 zeros:1 extra",
      "4294967296 0 0",
  };
  for (const char* line : bad) {
    std::vector<ScriptStep> steps;
    std::string err;
    EXPECT_EQ(ParseCmdScript(std::string("# ok\n") + line + "\n", testing::TempDir(), &steps, &err), -1) << line;
    // Searching backwards from position 0 can match only at the very beginning, which makes this a
    // test of the prefix.
    EXPECT_EQ(err.rfind("line 2:", 0), 0u) << line << ": " << err;
  }
}

}  // namespace
