/*
 * Takes windows out of a mapped ring that another chip fills. A notice message gives the start and
 * end of a window, PcivWindowOfNotice checks them and turns them into a pointer into the ring,
 * PcivCopyRecords unpacks the records, and an acknowledgement hands the space back. The data stays
 * in the ring until then, so a window must not be read after it has been acknowledged.
 */
#include "core/pciv_receiver.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "core/pciv_msg.h"
#include "core/wire/pciv_stream_head.h"
#include "platform/physmem.h"

int32_t PCIV_Trans_InitReceiver(const PcivTransSetup* setup, PcivTransReceiver** pSlot) {
  auto* r = new (std::nothrow) PcivTransReceiver;
  if (!r) {
    printf("FUNC %s LINE %d malloc false\n", "PCIV_Trans_InitReceiver", 270);
    return -1;
  }
  r->target = static_cast<int32_t>(setup->target);
  r->ringPhys = setup->ringPhyAddr;
  r->ringLen = setup->ringSize;
  r->noticePort = setup->noticePort;
  r->ackPort = setup->ackPort;
  r->ring = plat::PhysAttach() ? static_cast<uint8_t*>(plat::PhysToVirt(setup->ringPhyAddr, setup->ringSize)) : nullptr;
  // A ring that cannot be mapped leaves *pSlot unwritten.
  if (!r->ring) {
    delete r;
    return -1;
  }
  r->inUse = 1;
  *pSlot = r;
  return 0;
}

void PCIV_Trans_FreeReceiver(PcivTransReceiver* r) { delete r; }

int32_t PcivWindowOfNotice(const PcivTransReceiver* r, const PcivMsg* msg, uint8_t** pAddr, uint32_t* pLen) {
  PcivWindow w{};
  if (msg->head.MsgType != PCIV_MSG_WINDOW || msg->head.MsgLen < sizeof(w)) {
    printf("PCIV_Trans_GetWindow: chip %d sent type %u (%u bytes) on port %u, dropped\n", r->target,
           msg->head.MsgType, msg->head.MsgLen, r->noticePort);
    return -1;
  }
  std::memcpy(&w, msg->body, sizeof(w));
  // The order check also keeps the length from going below zero. Start 1000 and end 1500 give 500
  // bytes at ring + 1000; equal ends give an empty window.
  if (w.start > w.end || w.end > r->ringLen) {
    printf("PCIV_Trans_GetWindow: chip %d window %u..%u outside its ring of %u, dropped\n", r->target, w.start,
           w.end, r->ringLen);
    return -1;
  }
  *pAddr = r->ring + w.start;
  *pLen = w.end - w.start;
  return 0;
}

// Takes at most one message and does not wait. The sequence is recorded only for an accepted
// window.
int32_t PCIV_Trans_GetWindow(PcivTransReceiver* r, uint8_t** pAddr, uint32_t* pLen) {
  PcivMsg msg;
  if (PCIV_ReadMsg(r->target, static_cast<int32_t>(r->noticePort), &msg) != 0) return -1;
  if (PcivWindowOfNotice(r, &msg, pAddr, pLen) != 0) return -1;
  PcivWindow w{};
  std::memcpy(&w, msg.body, sizeof(w));
  r->lastNoticeSeq = w.seq;
  return 0;
}

int32_t PCIV_Trans_AckWindow(PcivTransReceiver* r, const uint8_t* addr, uint32_t len) {
  PcivMsg msg;
  // The address must point into this ring, as PCIV_Trans_GetWindow gives it, because the offset is
  // rebuilt from it.
  uint32_t start = static_cast<uint32_t>(addr - r->ring);
  PcivWindow w{start, start + len, r->nextSeq++};
  msg.head = {static_cast<uint32_t>(r->target), PCIV_MSG_ACK, sizeof(w), 0};
  std::memcpy(msg.body, &w, sizeof(w));
  return PCIV_SendMsg(r->target, static_cast<int32_t>(r->ackPort), &msg);
}

uint32_t PcivCopyRecords(const uint8_t* win, uint32_t len, uint8_t* dst, uint32_t dstCap) {
  uint32_t off = 0, total = 0;
  while (off + sizeof(PcivStreamHead) <= len) {
    PcivStreamHead h;
    std::memcpy(&h, win + off, sizeof(h));
    if (h.magic != PCIV_STREAM_MAGIC) {
      printf("***PCIV_STREAM_MAGIC ERR***\n");
      // Searches for the next head in 4-byte steps, the alignment the sender keeps for its
      // records.
      off += 4;
      continue;
    }
    off += sizeof(h);
    if (h.dataLen > len - off) {
      printf("PciRecvData: record of %u bytes runs past its window, dropped\n", h.dataLen);
      // Without a usable length the next head cannot be found, so the rest of the window is given
      // up.
      break;
    }
    if (h.dataLen > dstCap - total) {
      printf("PciRecvData: record of %u bytes does not fit the destination, dropped\n", h.dataLen);
      // Steps over this record only; a shorter one behind it may still fit.
      off += h.dataLen;
      continue;
    }
    std::memcpy(dst + total, win + off, h.dataLen);
    total += h.dataLen;
    off += h.dataLen;
  }
  return total;
}

int32_t PciRecvData(PcivTransReceiver* r, uint8_t* dst, uint32_t dstCap, uint32_t* pLen) {
  uint8_t* win = nullptr;
  uint32_t len = 0;
  while (PCIV_Trans_GetWindow(r, &win, &len) != 0) usleep(5000);
  *pLen = PcivCopyRecords(win, len, dst, dstCap);
  // Acknowledged after the copy, since the writer may then overwrite the window.
  return PCIV_Trans_AckWindow(r, win, len);
}
