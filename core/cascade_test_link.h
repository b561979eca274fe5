// Tests of cascade position 0 against a further chip played in-process: chip 1 is
// position 0, chip 2 its one further chip, which records every link message that
// reaches it and acknowledges the requests on port 100 from its own thread.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "core/cascade_chan_map.h"
#include "core/cascade_master.h"
#include "core/cascade_test_sys.h"
#include "core/dsp_init_para.h"
#include "core/pciv_msg.h"
#include "platform/link_test_fixture.h"
#include "platform/mpi_pciv.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_vb.h"
#include "platform/physmem.h"
#include "vin/vin_start.h"

// A copy of one received message, with the body cut to the length its header gives. It has to be a
// copy because the receiving loop reads the next message into the same buffer.
struct SeenMsg {
  uint32_t port;
  PcivMsgHead head;
  std::vector<uint8_t> body;
};

class CascadeLinkFixture : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    ASSERT_TRUE(plat::PhysCreate(run_ + "/phys", 64u << 20));
    StartSysForTest();
    plat::PcivReset();
    d_ = AttachDspInitPara();
    d_->dspIdx = 0;
    for (ViParam& v : viParam) v = {};
    g_RemoteChips = {1, {2}};
    bUseVideoCascade = 0;
    AsChip(1);
    ASSERT_EQ(PcivConnectMsgPort(2, PCIV_MSGPORT_CMD), 0);
    ASSERT_EQ(PcivConnectMsgPort(2, PCIV_MSGPORT_REPORT), 0);
    AsChip(2);
    ASSERT_EQ(PcivConnectMsgPort(1, PCIV_MSGPORT_CMD), 0);
    ASSERT_EQ(PcivConnectMsgPort(1, PCIV_MSGPORT_REPORT), 0);
    AsChip(1);
    // Started last, once both ends have opened both ports, because the thread begins reading them
    // at once.
    fake_ = std::thread([this] { FakeChip(); });
  }
  void TearDown() override {
    // The thread is joined before the ports are closed, so it cannot be reading a port that goes
    // away.
    stop_ = true;
    if (fake_.joinable()) fake_.join();
    for (int32_t t : {1, 2})
      for (int32_t p : {PCIV_MSGPORT_CMD, PCIV_MSGPORT_REPORT}) PcivCloseMsgPort(t, p);
    g_RemoteChips = {};
    g_HostDataCallback = nullptr;
    HI_MPI_SYS_Exit();
    HI_MPI_VB_Exit();
    plat::PhysDetach();
    LinkFixture::TearDown();
  }
  // The messages seen so far, once there are `n` of them or two seconds passed.
  std::vector<SeenMsg> WaitSeen(size_t n) {
    // On a timeout the shorter list is returned, so callers must check its size before indexing.
    for (int i = 0; i < 2000; ++i) {
      {
        std::lock_guard<std::mutex> g(lock_);
        if (seen_.size() >= n) return seen_;
      }
      // Sleeps with the lock released, or the receiving thread could not add the messages waited
      // for.
      usleep(1000);
    }
    std::lock_guard<std::mutex> g(lock_);
    return seen_;
  }
  // A message still under way is recorded after the clearing, so wait for the expected ones first.
  void ClearSeen() {
    std::lock_guard<std::mutex> g(lock_);
    seen_.clear();
  }

  DspInitPara* d_ = nullptr;

 private:
  void FakeChip() {
    PcivMsg m;
    while (!stop_) {
      bool any = false;
      for (uint32_t port : {PCIV_MSGPORT_CMD, PCIV_MSGPORT_REPORT}) {
        if (PCIV_ReadMsg(1, static_cast<int32_t>(port), &m) != 0) continue;
        any = true;
        {
          std::lock_guard<std::mutex> g(lock_);
          // Recorded before the acknowledgement goes out: a sender that has got its answer finds
          // its request already in the list.
          seen_.push_back({port, m.head, std::vector<uint8_t>(m.body, m.body + m.head.MsgLen)});
        }
        // A nonzero RetVal on the command port asks for an answer; other messages are just
        // recorded.
        if (port == PCIV_MSGPORT_CMD && m.head.RetVal) {
          PcivMsg ack{};
          ack.head = {1, PCIV_MSG_ACK, 0, 0};
          PCIV_SendMsg(1, PCIV_MSGPORT_CMD, &ack);
        }
      }
      if (!any) usleep(500);
    }
  }

  std::thread fake_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<SeenMsg> seen_;
};
