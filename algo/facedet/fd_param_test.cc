/*
 * Checks the parameter table through its public calls, looking both at the values read back and at
 * the variables they drive. SetUp fills the table anew for each test, so the tests start from the
 * defaults. For enumerated parameters the two views differ, and the tests compare both.
 */
#include "algo/facedet/fd_param.h"

#include <gtest/gtest.h>

namespace {

struct Params : ::testing::Test {
  FdParamTable t;
  FdParamVars v{};
  void SetUp() override { FdParamInit(&t, &v); }
};

TEST_F(Params, DefaultListInTableOrder) {
  FdParamList l{};
  FdParamGetList(&t, &l);
  const FdLibInsideParam want[] = {{1, 3}, {2, 3}, {3, 120}, {4, 1}, {0x10001, 0}, {0x10002, 1024},
                                   {0x10003, 1}, {0x10004, 0}, {0x10005, 0}, {0x10006, 3000}, {0x10007, 20},
                                   {0x10008, 1000}, {0x10009, 100}, {0x1000A, 50}, {0x80000000, 0}};
  ASSERT_EQ(l.count, 15u);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(l.param[i].id, want[i].id) << i;
    EXPECT_EQ(l.param[i].value, want[i].value) << i;
  }
  // The list above shows choice 3 for the first two parameters; the variables hold its
  // translations, 4 and 10.
  EXPECT_EQ(v.min_neighbours, 4);
  EXPECT_EQ(v.min_displacement, 10);
  EXPECT_EQ(v.history_boxes, 50);
}

TEST_F(Params, SetChecksEachKind) {
  struct Case {
    uint32_t id;
    int32_t value;
    LibResult rc;
  } cases[] = {
      {1, 5, kFdOk},          {1, 6, kFdErrValue},       {1, 0, kFdErrValue},       {0x10007, 101, kFdErrValue},
      {0x10007, 100, kFdOk},  {0x10002, 65537, kFdErrValue}, {0x10002, 65536, kFdOk}, {0x10006, 99, kFdErrValue},
      {0x80000000, -5, kFdOk}, {0x77, 1, kFdErrValue},
  };
  for (const Case& c : cases) {
    // Starting over keeps an accepted value from leaking into the next case.
    FdParamInit(&t, &v);
    int32_t before = 0;
    FdParamGet(&t, c.id, &before);
    EXPECT_EQ(FdParamSet(&t, c.id, c.value), c.rc) << std::hex << c.id << " " << c.value;
    int32_t now = 0;
    // The unknown id 0x77 fails here as well, so it has no stored value to compare.
    if (FdParamGet(&t, c.id, &now) == kFdOk) {
      EXPECT_EQ(now, c.rc == kFdOk ? c.value : before);
    }
  }
  FdParamSet(&t, 1, 5);
  EXPECT_EQ(v.min_neighbours, 2);
  FdParamSet(&t, 2, 5);
  EXPECT_EQ(v.min_displacement, 0);
}

TEST_F(Params, ListIsAllOrNone) {
  FdParamList l{};
  l.count = 3;
  l.param[0] = {1, 1};
  l.param[1] = {0x10002, 10};
  // The bad id stands last, so the two good pairs before it would show if they were applied before
  // the whole list was checked.
  l.param[2] = {0x12345, 1};
  EXPECT_EQ(FdParamSetList(&t, &l), kFdErrValue);
  EXPECT_EQ(v.min_neighbours, 4);
  EXPECT_EQ(v.motion_threshold, 1024);
  l.param[2] = {1, 2};  // a repeated id ends with its last value
  EXPECT_EQ(FdParamSetList(&t, &l), kFdOk);
  EXPECT_EQ(v.min_neighbours, 8);
  EXPECT_EQ(v.motion_threshold, 10);
  l.count = 201;
  EXPECT_EQ(FdParamSetList(&t, &l), kFdErrValue);
  FdParamReset(&t);
  EXPECT_EQ(v.min_neighbours, 4);
  EXPECT_EQ(v.motion_threshold, 1024);
}

TEST_F(Params, LookupOnlyForEnumerated) {
  int32_t out = 0;
  EXPECT_EQ(FdParamLookup(&t, 1, 4, &out), kFdOk);
  EXPECT_EQ(out, 3);
  EXPECT_EQ(FdParamLookup(&t, 1, 9, &out), kFdErrValue);
  // Id 3 is a range, so 1 is refused although FdParamSet would take it.
  EXPECT_EQ(FdParamLookup(&t, 3, 1, &out), kFdErrValue);
}

}  // namespace
