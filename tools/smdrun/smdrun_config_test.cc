/*
 * Runs the parser on one text that holds all four kinds of line and checks the stored values, then
 * on five one-line texts that must fail.
 */
#include "tools/smdrun/smdrun_config.h"

#include <gtest/gtest.h>

namespace {

TEST(SmdRunConfig, ParsesEveryKind) {
  SmdRunConfig c;
  std::string err;
  ASSERT_TRUE(ParseSmdRunConfig("# rules\n"
                                "line 1 0.5 0.2 0.5 0.9 1\n"
                                "region 2 2000 10 60 0.1 0.1 0.4 0.1 0.4 0.4 0.1 0.4  # a square\n"
                                "shield 1 0 0 0.2 0 0.2 0.2\n"
                                "param 0x11001 9\n",
                                &c, &err))
      << err;
  EXPECT_EQ(c.rules.rule_num, 2u);
  EXPECT_EQ(c.rules.rule[0].event_type, 1u);
  EXPECT_EQ(c.rules.rule[0].direction, 1);
  // A region keeps its DURATION in the direction field.
  EXPECT_EQ(c.rules.rule[1].direction, 2000);
  EXPECT_EQ(c.rules.rule[1].percentage, 10);
  EXPECT_FLOAT_EQ(c.rules.rule[1].vertex[2].x, 0.4f);
  EXPECT_EQ(c.shields.count, 1u);
  EXPECT_EQ(c.shields.region[0].vertex_num, 3);
  ASSERT_EQ(c.params.size(), 1u);
  EXPECT_EQ(c.params[0].id, 0x11001u);
  EXPECT_EQ(c.params[0].value, 9);
}

TEST(SmdRunConfig, RefusesBadLines) {
  // In turn: too few values, an unknown kind, a word that is no number, a region without its
  // points, a shield of two points.
  for (const char* text : {"line 1 0.5 0.2 0.5\n", "circle 1 2 3\n", "param 1 x\n",
                           "region 1 2 3 4 0.1 0.1\n", "shield 1 0 0 1 1\n"}) {
    SmdRunConfig c;
    std::string err;
    EXPECT_FALSE(ParseSmdRunConfig(text, &c, &err)) << text;
    // Lines count from 1, and the reason follows the prefix.
    EXPECT_EQ(err.rfind("line 1: ", 0), 0u) << err;
  }
}

}  // namespace
