// Test fixture of the display code: a zeroed parameter block of a chosen variant,
// fresh display records and VO state, and the run folder the VO log goes to.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "platform/fb_dev.h"
#include "platform/mpi_hdmi.h"
#include "platform/mpi_tde.h"
#include "platform/mpi_sys_test_fixture.h"
#include "platform/mpi_vo_dev.h"
#include "platform/run_env.h"
#include "vin/vi_preview.h"
#include "vout/disp_chan.h"
#include "vout/disp_region.h"
#include "vout/menu_layer.h"

class VoutFixture : public PhysRunFixture {
 protected:
  void SetUp() override {
    PhysRunFixture::SetUp();
    saved_ = g_pDspInitPara;
    dip_ = static_cast<DspInitPara*>(std::calloc(1, sizeof(DspInitPara)));
    g_pDspInitPara = dip_;
    plat::VoReset();
    plat::FbReset();
    plat::TdeReset();
    ResetMenuLayers();
    ResetPreviewState();
    plat::HdmiSetTestSink(false, {}, {});
    ResetDispRecords();
    ResetDispRegions();
    Variant(20, 3, 0);
  }
  void TearDown() override {
    plat::HdmiSetTestSink(false, {}, {});
    bUseVideoCascade = 0;
    for (VideoCascadeInfo& v : g_VideoCascadeInfo) v.mode = 0;
    g_pDspInitPara = saved_;
    std::free(dip_);
    PhysRunFixture::TearDown();
  }
  // A variant with `disps` displays at cascade position `dspIdx`, both HD displays at
  // 1080P60, PAL; display d on the device of the variant table.
  void Variant(uint32_t viType, uint32_t disps, uint32_t dspIdx, uint32_t dispMode = 0) {
    dip_->viType = viType;
    dip_->dispChanCnt = disps;
    dip_->dspIdx = dspIdx;
    dip_->dispMode = dispMode;
    dip_->vgaMode[0] = dip_->vgaMode[1] = 111;
    dip_->voStandard = 2;
    g_SdStandard = 0;
    InitCascadeChanMap();
    const DispAssign* a = DispAssignOf(viType);
    for (uint32_t d = 0; d < 3; ++d) {
      g_DispChanParam[d].voDev = a[d].voDev;
      g_DispChanParam[d].menuLayer = a[d].menuLayer;
      g_DispChanParam[d].cursorLayer = a[d].cursorLayer;
    }
  }
  // Calls whose name starts with `prefix`, in order.
  static std::vector<std::string> Calls(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : plat::MpiCallLog())
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
  static bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
  static plat::VoDevView Dev(HI_S32 d) {
    plat::VoDevView v{};
    EXPECT_TRUE(plat::VoDevState(d, &v));
    return v;
  }
  static plat::VoChnView Chn(HI_S32 d, HI_S32 c) {
    plat::VoChnView v{};
    EXPECT_TRUE(plat::VoChnState(d, c, &v));
    return v;
  }
  std::string VoLog() const {
    std::ifstream f(run_ + "/chip" + std::to_string(plat::LocalChipId()) + ".vo.log");
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  DspInitPara* dip_ = nullptr;
  DspInitPara* saved_ = nullptr;
};
