// The encoder start of the local channels against the platform's call log.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/mpi_sys_calls.h"
#include "venc/enc_test_fixture.h"
#include "venc/venc_start.h"

namespace {

int NoTask(int32_t, int32_t, OsalEntry, void*) { return 0; }

class EncInitTest : public EncStartFixture {
 protected:
  EncInitTest() : EncStartFixture(NoTask) {}
  std::string Start() {
    plat::MpiClearCallLog();
    testing::internal::CaptureStdout();
    EXPECT_EQ(InitEncode(), 0);
    return testing::internal::GetCapturedStdout();
  }
  static bool Logged(const std::string& call) {
    const std::vector<std::string> log = plat::MpiCallLog();
    return std::find(log.begin(), log.end(), call) != log.end();
  }
};

// On an HD board each main VENC channel's memory has a zone of its own, numbered in
// channel order; the sub channels and other boards keep the variant's zones.
TEST_F(EncInitTest, MainEncodersOfAnHdBoardGetAZoneEach) {
  Board(46, 2);
  const std::string out = Start();
  EXPECT_NE(out.find("chan = 0,vencmmnName = 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("chan = 1,vencmmnName = 1\n"), std::string::npos) << out;
  for (uint32_t n = 0; n < 2; ++n) {
    const std::string call = "HI_MPI_SYS_SetMemConf(mod=" + std::to_string(HI_ID_VENC) + " dev=0 chn=" +
                             std::to_string(encCtrl[n].VeChn) + " zone=venc" + std::to_string(n) + ")";
    EXPECT_TRUE(Logged(call)) << call;
  }
  EXPECT_EQ(out.find("vencmmnName = 2"), std::string::npos);
  EXPECT_EQ(out.find("HI_MPI_SYS_SetMemConf ERR"), std::string::npos) << out;

  TearDown();
  SetUp();
  Board(20, 2);
  EXPECT_EQ(Start().find("vencmmnName"), std::string::npos);
}

}  // namespace
