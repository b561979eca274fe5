// Test fixture: a fresh run folder with a link broker, in one process.
//
// The chip id of a descriptor is taken when it connects, so a test can play several
// chips in turn with AsChip().
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/link_broker.h"

class LinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dsplinkXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    run_ = tmpl;
    setenv("DSPMEDIA_RUN", run_.c_str(), 1);
    ASSERT_TRUE(broker_.Start(run_ + "/link.sock"));
  }
  void TearDown() override {
    broker_.Stop();
    std::string cmd = "rm -rf " + run_;
    if (std::system(cmd.c_str()) != 0) {
    }
  }
  static void AsChip(int chip) { setenv("DSPMEDIA_CHIP", std::to_string(chip).c_str(), 1); }

  std::string run_;
  plat::LinkBroker broker_;
};
