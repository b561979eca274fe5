// The PCIe bulk transfer: records gathered behind their PcivStreamHead in a staging
// buffer, written by DMA into the host's ring, announced by window notices on the
// channel's notice port and released by acknowledgements.
//
// Locks: each sender has its own producer lock (taken by PciSendData and held while
// a flush waits for ring room, so one unacknowledged channel stalls only its own
// producers) and a window lock (the read, write and wrap positions, shared with the
// acknowledgement thread). The producer lock comes before the window lock.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "core/osal/osal.h"
#include "core/wire/pciv_msg_head.h"
#include "core/wire/pciv_stream_head.h"

struct PcivTransSender {
  uint32_t sendType = 0;
  int32_t target = 0;
  uint8_t* localVirt = nullptr;  // staging buffer
  uint32_t localPhys = 0;
  uint32_t localLen = 0;
  uint32_t filled = 0;
  uint32_t ringPhys = 0;
  uint32_t ringLen = 0;
  std::atomic<uint32_t> readPos{0};  // end of the last acknowledged window
  uint32_t writePos = 0;             // end of the last written window
  uint32_t wrapEnd = 0;              // end of the last window before the writer wrapped to 0
  uint32_t noticePort = 0;
  uint32_t ackPort = 0;
  std::atomic<bool> running{false};
  std::atomic<bool> threadDone{false};
  uint32_t nextSeq = 0;
  uint32_t lastAckSeq = 0xFFFFFFFF;
  std::atomic<bool> flushRequest{false};
  bool lastHeld = false;  // the last piece staged keeps tick-driven flushes back
  // A window written to the ring whose notice did not go out: sent again before
  // anything else, so the host still learns of it and the sequence stays in order.
  bool noticePending = false;
  PcivWindow pendingNotice{};
  OsalMutex producerLock;
  OsalMutex windowLock;
};

// The set-up senders by send type (null until its type-5 message arrives).
PcivTransSender* PcivSenderOf(uint32_t sendType);

// Handler of link message 5: sets up transfer channel setup->sendType.
int32_t PCIV_Trans_InitSender(const PcivTransSetup* setup);
// Stops a sender's thread and releases it (tests; nothing on the main road does).
void PCIV_Trans_FreeSender(uint32_t sendType);

// Sends one record (the caller's head is copied, never modified); 0 or -1.
int32_t PciSendData(PcivTransSender* sender, const void* data, const PcivStreamHead* head, uint32_t flush);
// The same by send type; -1 when that channel is not set up.
int32_t PciSendDataByType(uint32_t sendType, const void* data, const PcivStreamHead* head, uint32_t flush);
int32_t PciWriteRecord(PcivTransSender* sender, const void* data, const PcivStreamHead* head, uint32_t flush);
// Flushes the staging buffer (after a notice still pending); 0, or -1 when the ring
// has no room, the DMA fails or a notice cannot be sent.
int32_t PCIV_Trans_SendData(PcivTransSender* sender);

// Where the next window of n bytes goes in the sender's ring (an empty ring starts
// over at 0), or a refusal of PcivRingPlace (with a line) when there is no room.
int64_t PcivSenderPlace(PcivTransSender* s, uint32_t n);
// Notes the window of n bytes at `pos` as written (and the wrap, when it went back).
void PcivSenderWritten(PcivTransSender* s, uint32_t pos, uint32_t n);
// One message read from the sender's acknowledgement port: frees the ring up to the
// acknowledged end when that lies within what was written.
void PcivTakeAck(PcivTransSender* s, const PcivMsg* msg);
// The acknowledgement thread "PCIVSender" of one sender.
void* tskPcivTransAck(void* sender);
// The tick thread "dspPcivTick": asks every set-up channel for a flush each 10 ms.
void* tskPcivTick(void*);
// Starts the tick thread on a further chip of a cascade variant.
int32_t InitPciTrans();

// Whether the encode record `chan` holds tick-driven flushes back; none does until
// the encoders say so.
using PcivHoldQuery = bool (*)(uint32_t chan);
void PcivSetHoldQuery(PcivHoldQuery query);
