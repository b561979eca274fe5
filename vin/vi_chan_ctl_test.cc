// The attribute re-apply of a running SD channel when the platform refuses it.
#include "vin/vi_chan_ctl.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/mpi_sys_calls.h"
#include "vin/vin_test_fixture.h"

namespace {

class ViChanCtlTest : public VinFixture {};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A refused main record prints the new record and then the last applied one, the
// latter with two blanks after "main", and keeps the applied record.
TEST_F(ViChanCtlTest, RefusedReapplyPrintsBothRecords) {
  Board(4, 4);
  ViParam& p = viParam[1];
  p.ViChn = 4, p.vs = 2, p.height = 576, p.fps = 25, p.bStaticMode = 0;
  g_ViChnAttrMain[1] = {};
  g_ViChnAttrMain[1].stCapRect = {8, 0, 704, 288};
  plat::MpiInjectFailure("HI_MPI_VI_SetChnAttr", 0x1234);
  testing::internal::CaptureStdout();
  ResetViChnAttrFor(1, 0x1003, 25, 0);
  const std::vector<std::string> out = Lines(testing::internal::GetCapturedStdout());
  const std::vector<std::string> want = {
      "Func: ResetViChnAttr, HI_MPI_VI_SetChnAttr fail viChn 4, s32Ret 1234",
      "chan=1 ViChn=4 vs=2",
      "main stCapRect(x=8 y=0 w=704 h=576)",
      "main  stCapRect(x=8 y=0 w=704 h=288)",
  };
  ASSERT_GE(out.size(), want.size());
  const std::vector<std::string> tail(out.end() - static_cast<long>(want.size()), out.end());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(tail[i].rfind(want[i], 0), 0u) << tail[i];
  EXPECT_EQ(g_ViChnAttrMain[1].stCapRect.u32Height, 288u);
}

}  // namespace
