/*
 * Collects records in a local staging buffer and moves them by DMA into a ring that the target
 * reads. PciSendData cuts a record into pieces, PciWriteRecord stages them, and
 * PCIV_Trans_SendData copies the staged bytes into the ring and announces them as one window.
 * Acknowledgements, read by a thread per sender, move the read position and so make room. The
 * producer lock covers staging and flushing, the window lock the ring positions. The
 * acknowledgement thread takes only the window lock, so it can free room while a producer holds
 * its own lock and waits.
 */
#include "core/pciv_sender.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/cascade_master.h"
#include "core/dsp_init_para.h"
#include "core/pciv_msg.h"
#include "core/pciv_ring.h"
#include "core/task_status.h"
#include "platform/mpi_pciv.h"
#include "platform/mpi_sys.h"
#include "platform/physmem.h"

namespace {

// Smallest ring that can carry a head and some data once the reserve is kept.
constexpr uint32_t kPcivMinRing = kPcivPieceReserve + sizeof(PcivStreamHead) + 1024;

PcivTransSender* g_pcivSenders[kTransChanCnt];  // the slot of each send type
std::mutex g_senderSlotLock;
// Atomic because producers load it without a lock; null means that no record is held back.
std::atomic<PcivHoldQuery> g_holdQuery{nullptr};

// The staging buffer lives in this chip's media memory, so that the DMA can read it.
HI_S32 AllocStaging(PcivTransSender* s) {
  const char* zone = g_pDspInitPara && g_pDspInitPara->viType == 1 ? "ddr1" : nullptr;
  HI_U32 phys = 0;
  void* virt = nullptr;
  HI_S32 r = HI_MPI_SYS_MmzAlloc(&phys, &virt, "pciv", zone, s->ringLen);
  if (r != HI_SUCCESS) return r;
  s->localPhys = phys;
  s->localVirt = static_cast<uint8_t*>(virt);
  // As long as the ring, so a full staging buffer still fits an empty ring.
  s->localLen = s->ringLen;
  return HI_SUCCESS;
}

// A flush repeats every 50 microseconds until it succeeds; block 190 counts the
// forced ones and the failed tries of each kind, so the host sees a stalled channel.
void FlushUntilDone(PcivTransSender* s, bool forced) {
  TaskStatusBlock& ts = g_TaskStatus[kTaskBlockLink];
  if (forced) BumpShared(ts.pos[kLinkForcedFlushes]);
  while (PCIV_Trans_SendData(s) != 0) {
    BumpShared(ts.pos[forced ? kLinkForcedFlushRetries : kLinkFlushRetries]);
    usleep(50);
  }
}

// Block 190: one more ring-room refusal of the kind `refusal`, with its figures.
void NoteRefusal(const PcivTransSender* s, int64_t refusal, uint32_t n, uint32_t w, uint32_t r) {
  // Five words per kind: a running count, then the size, write position, read position and ring
  // length of the latest refusal.
  uint32_t* words = &g_TaskStatus[kTaskBlockLink].pos[refusal == kPcivNoRoomWrapped ? kLinkWrapRefusals
                                                                                      : kLinkEndRefusals];
  BumpShared(words[0]);
  StoreShared(words[1], n);
  StoreShared(words[2], w);
  StoreShared(words[3], r);
  StoreShared(words[4], s->ringLen);
}

int32_t SendNotice(const PcivTransSender* s, const PcivWindow& win) {
  PcivMsg msg;
  msg.head = {static_cast<uint32_t>(s->target), PCIV_MSG_WINDOW, sizeof(win), 0};
  std::memcpy(msg.body, &win, sizeof(win));
  return PCIV_SendMsg(s->target, static_cast<int32_t>(s->noticePort), &msg);
}

// Sends the notice of a window that is in the ring but not yet announced; 0 when
// none waits or it went out.
int32_t SendPendingNotice(PcivTransSender* s) {
  if (!s->noticePending) return 0;
  // On failure the notice stays pending for the next try.
  if (SendNotice(s, s->pendingNotice) != 0) return -1;
  s->noticePending = false;
  return 0;
}

// The low two bits of both address and length must be clear.
bool Aligned4(const void* p, uint32_t len) { return (reinterpret_cast<uintptr_t>(p) & 3) == 0 && (len & 3) == 0; }

}  // namespace

// The lock covers the lookup only, not the later use of the sender.
PcivTransSender* PcivSenderOf(uint32_t sendType) {
  std::lock_guard<std::mutex> g(g_senderSlotLock);
  return sendType < kTransChanCnt ? g_pcivSenders[sendType] : nullptr;
}

void PcivSetHoldQuery(PcivHoldQuery query) { g_holdQuery = query; }

int32_t PCIV_Trans_InitSender(const PcivTransSetup* setup) {
  if (setup->sendType >= kTransChanCnt) return -1;
  if (PcivSenderOf(setup->sendType)) {
    printf("PCIV_Trans_InitSender: send type %u is already set up, second set-up refused\n", setup->sendType);
    return -1;
  }
  // A ring size that is a multiple of four keeps the piece limit one too, so the later pieces of a
  // split record start aligned.
  if (setup->ringSize < kPcivMinRing || (setup->ringSize & 3) || (setup->ringPhyAddr & 3)) {
    printf("PCIV_Trans_InitSender: ring of %u bytes at %#x cannot carry a piece, refused\n", setup->ringSize,
           setup->ringPhyAddr);
    return -1;
  }
  // The mapping only proves that the ring lies in reachable memory; the transfer itself uses the
  // physical address.
  if (!plat::PhysAttach() || !plat::PhysToVirt(setup->ringPhyAddr, setup->ringSize)) {
    printf("PCIV_Trans_InitSender: ring %#x + %u lies outside the shared memory, refused\n", setup->ringPhyAddr,
           setup->ringSize);
    return -1;
  }
  auto* s = new (std::nothrow) PcivTransSender;
  if (!s) {
    printf("---malloc for pstSender error\n");
    return -1;
  }
  s->sendType = setup->sendType;
  s->target = static_cast<int32_t>(setup->target);
  s->ringPhys = setup->ringPhyAddr;
  s->ringLen = setup->ringSize;
  s->noticePort = setup->noticePort;
  s->ackPort = setup->ackPort;
  if (HI_S32 r = AllocStaging(s); r != HI_SUCCESS) {
    printf("PCIV_Trans_InitSender: staging buffer of %u bytes failed 0x%x\n", s->ringLen, r);
    delete s;
    return r;
  }
  // Set before the thread starts, because its loop tests the flag straight away.
  s->running = true;
  if (OSAL_TaskCreate(nullptr, 80, 40960, tskPcivTransAck, 1, s) != 0) {
    HI_MPI_SYS_MmzFree(s->localPhys, s->localVirt);
    delete s;
    return -1;
  }
  std::lock_guard<std::mutex> g(g_senderSlotLock);
  // Published last, so PcivSenderOf cannot hand out a sender without its buffer or thread.
  g_pcivSenders[setup->sendType] = s;
  return 0;
}

void PCIV_Trans_FreeSender(uint32_t sendType) {
  PcivTransSender* s = nullptr;
  {
    std::lock_guard<std::mutex> g(g_senderSlotLock);
    if (sendType >= kTransChanCnt || !g_pcivSenders[sendType]) return;
    s = g_pcivSenders[sendType];
    // Emptied first so that new lookups fail, then the thread is stopped and waited for, because
    // it uses the sender until it sets threadDone.
    g_pcivSenders[sendType] = nullptr;
  }
  s->running = false;
  while (!s->threadDone) usleep(1000);
  HI_MPI_SYS_MmzFree(s->localPhys, s->localVirt);
  delete s;
}

int32_t PciSendData(PcivTransSender* s, const void* data, const PcivStreamHead* head, uint32_t flush) {
  if (!s || !data || !head) {
    printf("func %s line %d pData=%#lx pCreator=%#lx pStHead=%#lx\n", "PciSendData", 156,
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(data)),
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(s)),
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(head)));
    return -1;
  }
  // Held across all pieces, so records of other producers cannot come between them.
  std::lock_guard<OsalMutex> g(s->producerLock);
  // The reserve leaves space for the head beside a full piece.
  const uint32_t limit = s->localLen - kPcivPieceReserve;
  const uint32_t total = head->dataLen;
  const uint32_t pieces = PcivPieceCount(total, limit);
  if (pieces > 1) printf("maxPcivTransSizePerTime=%d u32DataLen=%d pciSendCount=%d\n", limit, total, pieces);
  auto* p = static_cast<const uint8_t*>(data);
  int32_t result = 0;
  for (uint32_t i = 0; i < pieces; ++i) {
    PcivStreamHead h = *head;
    // With a limit of 19456, a record of 19460 bytes goes as 19456 and 4. An empty record is one
    // piece of length 0 that is both first and last.
    uint32_t len = i + 1 < pieces ? limit : total - i * limit;
    h.dataLen = len;
    h.firstPiece = i == 0;
    h.lastPiece = i + 1 == pieces;
    // Bit 0 stays on the first piece alone: flags 5 over three pieces become 5, 4 and 4.
    if (h.markPieces == 1) h.flags = (h.flags & ~1u) | (i == 0 ? 1u : 0u);
    // A failed piece makes the result -1, but the remaining pieces are still tried.
    if (PciWriteRecord(s, p + static_cast<size_t>(i) * limit, &h, flush) != 0) result = -1;
  }
  return result;
}

int32_t PciSendDataByType(uint32_t sendType, const void* data, const PcivStreamHead* head, uint32_t flush) {
  PcivTransSender* s = PcivSenderOf(sendType);
  if (!s) {
    printf("PciSendData: transfer channel %u is not set up, record dropped\n", sendType);
    return -1;
  }
  return PciSendData(s, data, head, flush);
}

// Called with the producer lock held.
int32_t PciWriteRecord(PcivTransSender* s, const void* data, const PcivStreamHead* head, uint32_t flush) {
  uint32_t len = head->dataLen;
  if (!Aligned4(data, len)) {
    printf("pData=%#lx u32DataLen=%#x not 4 byte align\n",
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(data)), len);
    return -1;
  }
  const uint32_t need = sizeof(PcivStreamHead) + len;
  if (s->localLen - s->filled < need) {
    // Waits here, with the producer lock held, until the staged bytes are in the ring and
    // announced.
    FlushUntilDone(s, true);
    printf("venc stream local buffer not enough\n");
  }
  // The flush emptied the buffer, so a record that still does not fit is larger than the buffer
  // itself.
  if (s->localLen - s->filled < need) {
    printf("local buf full !!, curpos:%d, len:%d, buflen:%d\n", s->filled, need, s->localLen);
    printf("err!file:%s line:%d\n", "pciv", 282);
    return -1;
  }
  PcivStreamHead h = *head;
  h.magic = PCIV_STREAM_MAGIC;
  h.written = 1;
  std::memcpy(s->localVirt + s->filled, &h, sizeof(h));
  std::memcpy(s->localVirt + s->filled + sizeof(h), data, len);
  s->filled += need;
  bool tick = s->flushRequest.load();
  PcivHoldQuery hold = g_holdQuery.load();
  // An explicit flush or a non-zero release overrides the hold query. While a record is held, a
  // tick's request stays set and takes effect with the next record that is not held.
  bool held = !flush && hold && hold(head->chan) && head->release == 0;
  // Kept for tskPcivTick, which leaves the staged bytes alone while this is set.
  s->lastHeld = held;
  if (flush || (tick && !held)) {
    FlushUntilDone(s, false);
    s->flushRequest = false;
  }
  return 0;
}

int64_t PcivSenderPlace(PcivTransSender* s, uint32_t n) {
  // Ring room alone decides: the host may hold any number of windows.
  std::lock_guard<OsalMutex> g(s->windowLock);
  uint32_t r = s->readPos.load(), w = s->writePos;
  const int64_t at = PcivRingPlace(s->ringLen, &r, &w, n);
  if (at < 0) {
    NoteRefusal(s, at, n, w, r);
    return at;
  }
  // Stores the restart at 0 of an empty ring. The write position does not advance here but in
  // PcivSenderWritten, once the data has arrived.
  s->readPos = r;
  s->writePos = w;
  return at;
}

void PcivSenderWritten(PcivTransSender* s, uint32_t pos, uint32_t n) {
  std::lock_guard<OsalMutex> g(s->windowLock);
  // A position below the old write position means the window wrapped. Writing 500 bytes at 0 after
  // 4000 sets wrapEnd to 4000 and writePos to 500, so acknowledgements up to 4000 still count.
  if (pos < s->writePos) s->wrapEnd = s->writePos;
  s->writePos = pos + n;
}

// Called with the producer lock held.
int32_t PCIV_Trans_SendData(PcivTransSender* s) {
  // An owed notice goes before any new window, which keeps the notices in sequence order.
  if (SendPendingNotice(s) != 0) return -1;
  uint32_t n = s->filled;
  if (n == 0) return 0;
  if (n > s->ringLen) printf("s32Size = %d, s32Length = %d\n", n, s->ringLen);
  const int64_t at = PcivSenderPlace(s, n);
  if (at < 0) return -1;
  const uint32_t pos = static_cast<uint32_t>(at);
  PCIV_DMA_BLOCK_S blk{s->localPhys, s->ringPhys + pos, n};
  PCIV_DMA_TASK_S task{1, HI_FALSE, &blk};
  HI_S32 r;
  // A busy DMA is retried here; any other error returns with the staged bytes and the write
  // position unchanged, so a later flush copies the same data again.
  while ((r = HI_MPI_PCIV_DmaTask(&task)) == HI_ERR_PCIV_BUSY) {
    usleep(50);
    printf("---- PCI DMA Wait ----\n");
  }
  if (r != HI_SUCCESS) {
    printf("Func:%s -> dma task fail, s32Ret = 0x%x\n", "PCIV_Trans_SendData", r);
    BumpShared(g_TaskStatus[kTaskBlockLink].pos[kLinkDmaFailures]);
    return -1;
  }
  PcivSenderWritten(s, pos, n);
  // The number is taken only after a successful copy, so failed transfers leave no gap in the
  // sequence.
  PcivWindow win{pos, pos + n, s->nextSeq++};
  // Cleared before the notice is tried: if that fails, the retry sends the notice alone and does
  // not copy the data twice.
  s->filled = 0;
  BumpShared(g_TaskStatus[kTaskBlockLink].pos[kLinkFlushes]);
  if (SendNotice(s, win) != 0) {
    // The data is in the ring: only the notice is owed, and it goes first next time.
    printf("PCIV_Trans_SendData: notice of window %u..%u seq %u on port %u not sent, sent again on the next "
           "flush\n",
           win.start, win.end, win.seq, s->noticePort);
    s->pendingNotice = win;
    s->noticePending = true;
    return -1;
  }
  return 0;
}

void PcivTakeAck(PcivTransSender* s, const PcivMsg* msg) {
  if (msg->head.MsgLen < sizeof(PcivWindow)) {
    printf("PCIVSender: acknowledgement of %u bytes on port %u dropped\n", msg->head.MsgLen, s->ackPort);
    return;
  }
  PcivWindow ack;
  std::memcpy(&ack, msg->body, sizeof(ack));
  // A jump in the sequence is only printed; the end position decides whether the acknowledgement
  // counts. After 7, both 7 and 8 pass quietly, while 10 prints a line.
  if (ack.seq != s->lastAckSeq && ack.seq != s->lastAckSeq + 1)
    printf("%d,%d, start:%d,end:%d \n", ack.seq, s->lastAckSeq, ack.start, ack.end);
  // Each acknowledgement frees the ring up to its end, so one may stand for a batch
  // of windows; an end outside what was written would let the next flush overwrite
  // data the host has not read.
  std::lock_guard<OsalMutex> g(s->windowLock);
  const uint32_t r = s->readPos.load();
  if (!PcivAckInSpan(r, s->writePos, s->wrapEnd, ack.end)) {
    printf("PCIVSender: acknowledgement end %u of send type %u lies outside the written span (read %u, write "
           "%u), ignored\n",
           ack.end, s->sendType, r, s->writePos);
    return;
  }
  // Both values change only for an accepted end, so an ignored message leaves the sequence check
  // as it was.
  s->lastAckSeq = ack.seq;
  s->readPos = ack.end;
}

// Polls every 10 ms when nothing can be read, so a stop request is noticed after about that long.
// Setting threadDone is its last use of the sender.
void* tskPcivTransAck(void* arg) {
  auto* s = static_cast<PcivTransSender*>(arg);
  SetThreadName("PCIVSender", 0);
  auto msg = std::make_unique<PcivMsg>();
  while (s->running) {
    if (PCIV_ReadMsg(s->target, static_cast<int32_t>(s->ackPort), msg.get()) != 0) {
      usleep(10 * 1000);
      continue;
    }
    PcivTakeAck(s, msg.get());
  }
  s->threadDone = true;
  return nullptr;
}

void* tskPcivTick(void*) {
  while (!IsDspReady()) usleep(5000);
  SetThreadName("dspPcivTick", 0);
  for (;;) {
    BumpShared(g_TaskStatus[kTaskBlockDispatch].pos[56]);
    usleep(10 * 1000);
    for (uint32_t t = 0; t < kTransChanCnt; ++t)
      if (PcivTransSender* s = PcivSenderOf(t)) {
        // Set before the lock is tried, so a producer busy with this channel sees the request at
        // its next record.
        s->flushRequest = true;
        // What a producer staged last and then went quiet on goes out here, so the
        // tick bounds the delay of every record. A channel whose producer holds the
        // lock (writing, or waiting for ring room) flushes on its own.
        std::unique_lock<OsalMutex> g(s->producerLock, std::try_to_lock);
        // Trying instead of waiting keeps one blocked channel from delaying the others.
        if (!g.owns_lock()) continue;
        if (SendPendingNotice(s) != 0 || !s->filled || s->lastHeld) continue;
        // One attempt per tick; after a failure the request stays set and the next tick or record
        // tries again.
        if (PCIV_Trans_SendData(s) == 0)
          s->flushRequest = false;
        else
          BumpShared(g_TaskStatus[kTaskBlockLink].pos[kLinkFlushRetries]);
      }
  }
  return nullptr;
}

// Position 0 takes the master's set-up instead; elsewhere only the tick thread starts here, and it
// skips channels that have no sender yet.
int32_t InitPciTrans() {
  if (!g_pDspInitPara) return 0;
  if (g_pDspInitPara->dspIdx == 0) return InitPciTransMaster();
  OSAL_TaskCreate(nullptr, 80, 40960, tskPcivTick, 0);
  return 0;
}
