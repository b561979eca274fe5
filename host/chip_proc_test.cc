/*
 * Runs real programs through SpawnProgram and checks their arguments, environment, log output and
 * the way they ended. Each test has a temporary folder of its own, which serves as the run folder
 * and holds the log.
 */
#include "host/chip_proc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "host/text_util.h"

namespace {

class ChipProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/chipprocXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(ChipProcTest, ProgramGetsItsArgumentsAndTheChipsEnvironment) {
  ChipProc p;
  std::string err;
  const std::string log = dir_ + "/out.log";
  // After -c and the script, sh takes the next argument as $0. The space in "a b" shows that
  // arguments are not split again.
  ASSERT_EQ(SpawnProgram("/bin/sh", {"-c", "echo \"$0|$DSPMEDIA_CHIP|$DSPMEDIA_RUN\"; exit 3", "a b"}, dir_, 4, log,
                         &p, &err),
            0)
      << err;
  EXPECT_TRUE(WaitChipProc(&p, 10000, 1000));
  EXPECT_EQ(DescribeChipExit(p), "exited 3");
  std::string out;
  ASSERT_TRUE(ReadWholeFile(log, &out));
  EXPECT_EQ(out, "a b|4|" + dir_ + "\n");
}

TEST_F(ChipProcTest, WaitStopsAProgramThatDoesNotEnd) {
  ChipProc p;
  std::string err;
  ASSERT_EQ(SpawnProgram("/bin/sleep", {"30"}, dir_, 1, dir_ + "/out.log", &p, &err), 0) << err;
  // The 100 ms run out long before sleep's 30 seconds, and SIGTERM (15) ends it within the grace
  // time.
  EXPECT_FALSE(WaitChipProc(&p, 100, 1000));
  EXPECT_EQ(DescribeChipExit(p), "killed by signal 15");
}

TEST_F(ChipProcTest, MissingProgramExitsWithItsName) {
  ChipProc p;
  std::string err;
  const std::string log = dir_ + "/out.log";
  // Starting succeeds because the fork did. The failed exec shows up later as status 127 and a
  // line in the log.
  ASSERT_EQ(SpawnProgram(dir_ + "/nothing", {"1"}, dir_, 1, log, &p, &err), 0) << err;
  EXPECT_TRUE(WaitChipProc(&p, 10000, 1000));
  EXPECT_EQ(DescribeChipExit(p), "exited 127");
  std::string out;
  ReadWholeFile(log, &out);
  EXPECT_EQ(out, "hostemu: cannot start " + dir_ + "/nothing\n");
}

}  // namespace
