// Test fixtures of the encoders: the video-input fixture with fresh encode records
// and no platform encoders; and for the encoder start, also a started platform and
// the start's threads made by `taskStart`.
#pragma once

#include "core/cascade_test_sys.h"
#include "core/init_dsp.h"
#include "platform/mpi_venc.h"
#include "venc/enc_ctrl.h"
#include "vin/vin_test_fixture.h"

class EncRecordsFixture : public VinFixture {
 protected:
  void SetUp() override {
    VinFixture::SetUp();
    plat::VencResetAll();
    ResetEncRecords();
  }
  void TearDown() override {
    plat::VencResetAll();
    ResetEncRecords();
    VinFixture::TearDown();
  }
};

class EncStartFixture : public VinFixture {
 protected:
  explicit EncStartFixture(InitDspTaskStart taskStart) : taskStart_(taskStart) {}
  void SetUp() override {
    VinFixture::SetUp();
    StartSysForTest();
    plat::VencResetAll();
    ResetEncRecords();
    SetInitDspTaskStart(taskStart_);
  }
  void TearDown() override {
    SetInitDspTaskStart(nullptr);
    plat::VencResetAll();
    ResetEncRecords();
    VinFixture::TearDown();
  }

 private:
  InitDspTaskStart taskStart_;
};
