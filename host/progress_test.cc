#include "host/progress.h"

#include <gtest/gtest.h>

namespace {

TEST(Progress, LineNamesTimesAndFramesPerChannel) {
  struct Case {
    uint64_t elapsed, planned;
    std::vector<ChipFrames> chips;
    const char* line;
  };
  const Case cases[] = {
      {0, 0, {}, "hostemu: 0.0 s of 0.0 s"},
      {6049, 31000, {{1, {{0, 150}, {3, 149}}}}, "hostemu: 6.0 s of 31.0 s; chip 1 frames 0:150 3:149"},
      // A chip with nothing yet, and a run that takes longer than planned.
      {12950, 9000, {{1, {}}, {2, {{17, 4}}}}, "hostemu: 12.9 s of 9.0 s; chip 1 frames none; chip 2 frames 17:4"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressLine(c.elapsed, c.planned, c.chips), c.line);
}

}  // namespace
