#include "core/init_para_unpack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/wire/le.h"
#include "core/wire/slave_init_para.h"

namespace {

// What the host wrote into the block before the parameters arrived survives the
// unpacking, except the fields the unpacking clears, bSupportZeroEncode among them on
// every chip.
TEST(UnpackInitPara, PrefilledFieldsAndTheZeroChannelFlag) {
  struct Case {
    uint32_t dspIdx;
    uint32_t wantZero;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{4, 0}}) {
    SCOPED_TRACE(c.dspIdx);
    std::unique_ptr<DspInitPara, decltype(&std::free)> dip(static_cast<DspInitPara*>(std::calloc(1, sizeof(DspInitPara))),
                                                          &std::free);
    dip->bSupportZeroEncode = 1;
    dip->IpcChanCnt = 7;
    dip->readyFlag = 1;
    dip->word4 = 9;
    std::vector<uint8_t> wire(slave_init::kSize, 0);
    wire::WrLe32(wire.data() + slave_init::kDspIdx, c.dspIdx);
    wire::WrLe32(wire.data() + slave_init::kEncChanCnt, 4);
    UnpackInitPara(wire.data(), dip.get());
    EXPECT_EQ(dip->dspIdx, c.dspIdx);
    EXPECT_EQ(dip->encChanCnt, 4u);
    EXPECT_EQ(dip->bSupportZeroEncode, c.wantZero);
    EXPECT_EQ(dip->IpcChanCnt, 7u);
    EXPECT_EQ(dip->readyFlag, 0u);
    EXPECT_EQ(dip->word4, 0u);
  }
}

}  // namespace
