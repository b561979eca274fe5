// Test fixture of the decoder services: a fresh run folder with physical memory and
// a zeroed DspInitPara of this chip; the decoder records are cleared afterwards.
#pragma once

#include <memory>

#include "core/wire/dsp_init_para.h"
#include "platform/mpi_sys_test_fixture.h"
#include "vdec/vdec_param.h"

class DecBoardFixture : public PhysRunFixture {
 protected:
  void SetUp() override {
    PhysRunFixture::SetUp();
    saved_ = g_pDspInitPara;
    dip_ = std::make_unique<DspInitPara>();
    g_pDspInitPara = dip_.get();
  }
  void TearDown() override {
    for (uint32_t i = 0; i < kDecParamCnt; ++i) ClearDecRecords(i);
    g_pDspInitPara = saved_;
    PhysRunFixture::TearDown();
  }
  DspInitPara* saved_ = nullptr;
  std::unique_ptr<DspInitPara> dip_;
};
