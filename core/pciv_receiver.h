// The receiving side of the PCIe transfer: windows that a further chip wrote into a
// ring of ours, read and acknowledged. Cascade position 0 keeps one receiver per
// further chip and transfer channel; the host emulator reads the chips' rings the
// same way.
#pragma once

#include <cstdint>

#include "core/wire/pciv_msg_head.h"

struct PcivTransReceiver {
  uint32_t inUse = 0;
  int32_t target = 0;         // the chip that writes the ring
  uint8_t* ring = nullptr;    // mapped ring
  uint32_t ringPhys = 0;
  uint32_t ringLen = 0;
  uint32_t noticePort = 0;
  uint32_t ackPort = 0;
  uint32_t nextSeq = 0;       // sequence of the next acknowledgement
  uint32_t lastNoticeSeq = 0; // sequence of the window PCIV_Trans_GetWindow gave last
};

// Creates a receiver for the ring of a type-5 body (whose `target` names the
// writing chip) and maps the ring; 0 or -1.
int32_t PCIV_Trans_InitReceiver(const PcivTransSetup* setup, PcivTransReceiver** pSlot);
void PCIV_Trans_FreeReceiver(PcivTransReceiver* r);
// The next window waiting on the notice port: 0 with its address and length, or
// non-zero when none waits (or the notice does not describe a window of the ring).
int32_t PCIV_Trans_GetWindow(PcivTransReceiver* r, uint8_t** pAddr, uint32_t* pLen);
// The window a notice `msg` describes: 0 with its address and length, or -1 (with
// a line) when it is no window notice or the window lies outside the ring.
int32_t PcivWindowOfNotice(const PcivTransReceiver* r, const PcivMsg* msg, uint8_t** pAddr, uint32_t* pLen);
// Acknowledges the window at `addr` of `len` bytes so the writer may reuse it.
int32_t PCIV_Trans_AckWindow(PcivTransReceiver* r, const uint8_t* addr, uint32_t len);
// Waits for a window, copies the data of every record in it to `dst` (at most
// `dstCap` bytes), stores the total in *pLen and acknowledges the window.
// Copies the data of every record in the window `win` of `len` bytes to `dst` (at
// most `dstCap` bytes; a record that does not fit is skipped) and returns the total.
uint32_t PcivCopyRecords(const uint8_t* win, uint32_t len, uint8_t* dst, uint32_t dstCap);
int32_t PciRecvData(PcivTransReceiver* r, uint8_t* dst, uint32_t dstCap, uint32_t* pLen);
