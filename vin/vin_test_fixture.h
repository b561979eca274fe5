// Test fixture of the video input: a zeroed parameter block of a chosen variant, the
// run's physical memory and a fresh platform.
#pragma once

#include <cstdlib>
#include <cstring>

#include "core/cascade_chan_map.h"
#include "core/dsp_chan_counts.h"
#include "core/dsp_init_para.h"
#include "core/module_pool.h"
#include "platform/board_devices.h"
#include "platform/mpi_sys_test_fixture.h"
#include "platform/mpi_vi.h"
#include "platform/mpi_vpss.h"
#include "vin/vi_param.h"

// Swaps in its own zeroed parameter block for each test and puts the old pointer back afterwards.
// Derived fixtures call this SetUp first, then Board, since Board writes into the block allocated
// here.
class VinFixture : public PhysRunFixture {
 protected:
  void SetUp() override {
    PhysRunFixture::SetUp();
    saved_ = g_pDspInitPara;
    // calloc leaves every field zero, so a test has to set only those it depends on.
    dip_ = static_cast<DspInitPara*>(std::calloc(1, sizeof(DspInitPara)));
    g_pDspInitPara = dip_;
    std::memset(viParam, 0, sizeof(viParam));
    std::memset(viDev_Info, 0, sizeof(viDev_Info));
    plat::ViReset();
    plat::VpssReset();
    plat::BoardDevLogClear();
    InitModuleChan();
  }
  void TearDown() override {
    // The global pointer is restored before the block is freed, so it never points at released
    // memory.
    g_pDspInitPara = saved_;
    std::free(dip_);
    PhysRunFixture::TearDown();
  }
  void Board(uint32_t viType, uint32_t encChanCnt, uint32_t dspIdx = 0) {
    dip_->viType = viType;
    dip_->encChanCnt = encChanCnt;
    dip_->dspIdx = dspIdx;
    dip_->voStandard = 2;
    g_DspChanCnt = {encChanCnt, 0, 0, 1};
    // The channel map is built last, after the block and the channel counts it may depend on are
    // filled in.
    InitCascadeChanMap();
  }
  DspInitPara* dip_ = nullptr;
  DspInitPara* saved_ = nullptr;
};
