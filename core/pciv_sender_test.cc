#include "core/pciv_sender.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/pciv_msg.h"
#include "core/pciv_receiver.h"
#include "core/task_status.h"
#include "platform/mpi_sys_calls.h"
#include "platform/link_test_fixture.h"
#include "platform/mpi_pciv.h"
#include "platform/physmem.h"

namespace {

struct Piece {
  PcivStreamHead head;
  std::vector<uint8_t> data;
};

// Chip 1 sends through its transfer channels; the test plays the host and reads the
// rings it laid into the shared memory.
class PcivSenderTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    ASSERT_TRUE(plat::PhysCreate(run_ + "/phys", 64u << 20));
    plat::MpiClearFailures();
  }
  void TearDown() override {
    for (uint32_t t = 0; t < kTransChanCnt; ++t) {
      PCIV_Trans_FreeSender(t);
      if (rx_[t]) PCIV_Trans_FreeReceiver(rx_[t]);
      rx_[t] = nullptr;
      for (int32_t port : {static_cast<int32_t>(TransNoticePort(t)), static_cast<int32_t>(TransAckPort(t))}) {
        PcivCloseMsgPort(0, port);
        PcivCloseMsgPort(1, port);
      }
    }
    plat::MpiClearFailures();
    plat::PhysDetach();
    LinkFixture::TearDown();
  }
  // Sets up channel `t` with a ring of `ringLen` bytes, as the host's type 5 would.
  void SetUpChannel(uint32_t t, uint32_t ringLen) {
    uint32_t ring = 0;
    ASSERT_EQ(plat::PhysAlloc("hostRing", ringLen, 64, &ring), 0);
    AsChip(0);
    ASSERT_EQ(PcivConnectMsgPort(1, static_cast<int32_t>(TransNoticePort(t))), 0);
    ASSERT_EQ(PcivConnectMsgPort(1, static_cast<int32_t>(TransAckPort(t))), 0);
    AsChip(1);
    ASSERT_EQ(PcivConnectMsgPort(0, static_cast<int32_t>(TransNoticePort(t))), 0);
    ASSERT_EQ(PcivConnectMsgPort(0, static_cast<int32_t>(TransAckPort(t))), 0);
    PcivTransSetup s{t, 0, 0, ringLen, ring, TransNoticePort(t), TransAckPort(t)};
    ASSERT_EQ(PCIV_Trans_InitSender(&s), 0);
    s.target = 1;
    ASSERT_EQ(PCIV_Trans_InitReceiver(&s, &rx_[t]), 0);
  }
  // Reads every window of channel t until none has come for a while, splits the
  // windows into pieces and acknowledges them.
  std::vector<Piece> Drain(uint32_t t, bool ack = true, int waitMs = 500) {
    std::vector<Piece> out;
    int idle = 0;
    while (idle < (out.empty() ? waitMs : 30)) {
      uint8_t* win = nullptr;
      uint32_t len = 0;
      if (PCIV_Trans_GetWindow(rx_[t], &win, &len) != 0) {
        usleep(1000);
        ++idle;
        continue;
      }
      idle = 0;
      for (uint32_t off = 0; off < len;) {
        Piece p;
        std::memcpy(&p.head, win + off, sizeof(p.head));
        EXPECT_EQ(p.head.magic, PCIV_STREAM_MAGIC);
        EXPECT_EQ(p.head.written, 1u);
        off += sizeof(p.head);
        p.data.assign(win + off, win + off + p.head.dataLen);
        off += p.head.dataLen;
        out.push_back(std::move(p));
      }
      if (ack) PCIV_Trans_AckWindow(rx_[t], win, len);
    }
    return out;
  }
  // Plays the host reading channel t on a thread of its own, as the real host does
  // while a producer sends records larger than the ring.
  struct Reader {
    Reader(PcivSenderTest* t, uint32_t c) : test(t), chan(c) {}
    PcivSenderTest* test;
    uint32_t chan;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::mutex lock;
    std::vector<Piece> pieces;
    size_t bytes = 0;
  };
  void StartReader(Reader* r) {
    ASSERT_EQ(OSAL_TaskCreate(nullptr, 50, 65536,
                              [](void* p) -> void* {
                                auto* rd = static_cast<Reader*>(p);
                                while (!rd->stop) {
                                  auto got = rd->test->Drain(rd->chan, true, 5);
                                  std::lock_guard<std::mutex> g(rd->lock);
                                  for (auto& pc : got) {
                                    rd->bytes += pc.data.size();
                                    rd->pieces.push_back(std::move(pc));
                                  }
                                }
                                rd->done = true;
                                return nullptr;
                              },
                              1, r),
              0);
  }
  static std::vector<Piece> TakeUntil(Reader* r, size_t bytes) {
    for (int i = 0; i < 5000; ++i) {
      {
        std::lock_guard<std::mutex> g(r->lock);
        if (r->bytes >= bytes) {
          std::vector<Piece> out = std::move(r->pieces);
          r->pieces.clear();
          r->bytes = 0;
          return out;
        }
      }
      usleep(1000);
    }
    return {};
  }
  static void StopReader(Reader* r) {
    r->stop = true;
    while (!r->done) usleep(1000);
  }

  static std::vector<uint8_t> Record(uint32_t len, uint8_t seed) {
    std::vector<uint8_t> v(len);
    for (uint32_t i = 0; i < len; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
  }
  static PcivStreamHead Head(uint32_t len, uint32_t chan = 3) {
    PcivStreamHead h{};
    h.dataLen = len;
    h.chan = chan;
    h.markPieces = 1;
    h.producer4 = 0xABCD;
    return h;
  }

  // Stages one record of `len` data bytes on channel t and flushes it at once: the
  // flush's result.
  static int32_t WriteAndFlush(uint32_t t, uint32_t len) {
    PcivTransSender* s = PcivSenderOf(t);
    std::vector<uint8_t> rec = Record(len, static_cast<uint8_t>(len));
    PcivStreamHead h = Head(len);
    std::lock_guard<OsalMutex> g(s->producerLock);
    if (s->filled == 0 && PciWriteRecord(s, rec.data(), &h, 0) != 0) return -2;
    return PCIV_Trans_SendData(s);
  }
  // Acknowledges channel t up to `end` and waits until the sender's read position
  // is there (or a while has passed).
  void AckUpTo(uint32_t t, uint32_t end) {
    PCIV_Trans_AckWindow(rx_[t], rx_[t]->ring, end);
    for (int i = 0; i < 500 && PcivSenderOf(t)->readPos.load() != end; ++i) usleep(1000);
  }
  static uint32_t LinkWord(uint32_t pos) { return LoadShared(g_TaskStatus[kTaskBlockLink].pos[pos]); }

  PcivTransReceiver* rx_[kTransChanCnt] = {};
  int unbuffered_ = setvbuf(stdout, nullptr, _IONBF, 0);
};

TEST_F(PcivSenderTest, RecordsAreCutIntoMarkedPiecesOfTheChannelLimit) {
  SetUpChannel(1, 20u << 10);  // limit 19,456
  Reader reader{this, 1};
  StartReader(&reader);
  struct Case {
    uint32_t len;
    std::vector<uint32_t> pieces;
  } cases[] = {{19456, {19456}}, {19300, {19300}}, {19460, {19456, 4}}, {2 * 19456, {19456, 19456}}};
  for (const Case& c : cases) {
    auto data = Record(c.len, 5);
    PcivStreamHead h = Head(c.len);
    ASSERT_EQ(PciSendData(PcivSenderOf(1), data.data(), &h, 1), 0);
    std::vector<Piece> got = TakeUntil(&reader, c.len);
    ASSERT_EQ(got.size(), c.pieces.size()) << c.len;
    std::vector<uint8_t> joined;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].head.dataLen, c.pieces[i]);
      EXPECT_EQ(got[i].head.firstPiece, i == 0 ? 1u : 0u);
      EXPECT_EQ(got[i].head.lastPiece, i + 1 == got.size() ? 1u : 0u);
      EXPECT_EQ(got[i].head.flags & 1, i == 0 ? 1u : 0u);
      EXPECT_EQ(got[i].head.producer4, 0xABCDu);  // the producer's words pass unchanged
      joined.insert(joined.end(), got[i].data.begin(), got[i].data.end());
    }
    EXPECT_EQ(joined, data);
    EXPECT_EQ(h.dataLen, c.len);  // the caller's head is left as it was
  }
  StopReader(&reader);
}

TEST_F(PcivSenderTest, ManySizesArriveIntactAndInOrderAcrossRingWraps) {
  SetUpChannel(0, 64u << 10);
  Reader reader{this, 0};
  StartReader(&reader);
  std::vector<uint8_t> all;
  uint32_t sizes[] = {4, 100, 1000, 4096, 30000, 63000, 12, 65536, 200000, 8};
  for (int round = 0; round < 6; ++round) {
    for (uint32_t sz : sizes) {
      uint32_t len = (sz + 3) & ~3u;
      auto rec = Record(len, static_cast<uint8_t>(round * 11 + sz));
      all.insert(all.end(), rec.begin(), rec.end());
      PcivStreamHead h = Head(len);
      ASSERT_EQ(PciSendData(PcivSenderOf(0), rec.data(), &h, round % 2), 0);
    }
  }
  uint32_t tail = 0;
  PcivStreamHead h = Head(4);
  ASSERT_EQ(PciSendData(PcivSenderOf(0), &tail, &h, 1), 0);
  all.insert(all.end(), 4, 0);
  std::vector<uint8_t> received;
  uint32_t firsts = 0;
  for (const Piece& p : TakeUntil(&reader, all.size())) {
    received.insert(received.end(), p.data.begin(), p.data.end());
    firsts += p.head.firstPiece;
  }
  StopReader(&reader);
  EXPECT_EQ(firsts, 6u * 10u + 1u);
  EXPECT_EQ(received.size(), all.size());
  EXPECT_TRUE(received == all);
}

TEST_F(PcivSenderTest, RefusesUnalignedDataBadSetUpsAndBogusAcknowledgements) {
  SetUpChannel(2, 10u << 10);
  alignas(4) uint8_t buf[64] = {};
  PcivStreamHead h = Head(6);
  EXPECT_EQ(PciSendData(PcivSenderOf(2), buf, &h, 1), -1);
  h = Head(8);
  EXPECT_EQ(PciSendData(PcivSenderOf(2), buf + 1, &h, 1), -1);
  EXPECT_EQ(PciSendData(nullptr, buf, &h, 1), -1);

  PcivTransSetup again{2, 0, 0, 10u << 10, 0x200000, 107, 108};
  EXPECT_EQ(PCIV_Trans_InitSender(&again), -1);  // already set up
  PcivTransSetup tiny{3, 0, 0, 1024, 0x200000, 109, 110};
  EXPECT_EQ(PCIV_Trans_InitSender(&tiny), -1);
  PcivTransSetup outside{3, 0, 0, 1u << 20, 0xFFF00000u, 109, 110};
  EXPECT_EQ(PCIV_Trans_InitSender(&outside), -1);

  // An acknowledgement whose end is no window of ours frees nothing.
  ASSERT_EQ(PciSendData(PcivSenderOf(2), buf, &h, 1), 0);
  uint8_t* win = nullptr;
  uint32_t len = 0;
  for (int i = 0; i < 500 && PCIV_Trans_GetWindow(rx_[2], &win, &len) != 0; ++i) usleep(1000);
  ASSERT_GT(len, 0u);
  PCIV_Trans_AckWindow(rx_[2], win, len + 4);
  usleep(50000);
  EXPECT_EQ(PcivSenderOf(2)->readPos.load(), 0u);
  PCIV_Trans_AckWindow(rx_[2], win, len);
  for (int i = 0; i < 500 && PcivSenderOf(2)->readPos.load() == 0; ++i) usleep(1000);
  EXPECT_EQ(PcivSenderOf(2)->readPos.load(), len);
}

TEST_F(PcivSenderTest, DmaBusyIsRetriedAndAFailedDmaKeepsTheDataStaged) {
  SetUpChannel(1, 20u << 10);
  auto data = Record(400, 9);
  PcivStreamHead h = Head(400);
  plat::MpiInjectFailure("HI_MPI_PCIV_DmaTask", HI_ERR_PCIV_BUSY, 3);
  ASSERT_EQ(PciSendData(PcivSenderOf(1), data.data(), &h, 1), 0);
  auto got = Drain(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data, data);
  plat::MpiInjectFailure("HI_MPI_PCIV_DmaTask", HI_ERR_PCIV_ILLEGAL_PARAM, 1);
  PcivTransSender* s = PcivSenderOf(1);
  const uint32_t dmaFailures = LinkWord(kLinkDmaFailures);
  {
    std::lock_guard<OsalMutex> g(s->producerLock);
    ASSERT_EQ(PciWriteRecord(s, data.data(), &h, 0), 0);
    EXPECT_EQ(PCIV_Trans_SendData(s), -1);  // the DMA failed
    EXPECT_GT(s->filled, 0u);               // nothing was dropped
    EXPECT_EQ(LinkWord(kLinkDmaFailures), dmaFailures + 1);
    EXPECT_EQ(PCIV_Trans_SendData(s), 0);
  }
  got = Drain(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data, data);
}

TEST_F(PcivSenderTest, RingRoomAloneLimitsTheWindowsOutAndOneAcknowledgementFreesABatch) {
  SetUpChannel(0, 64u << 10);
  // 100 windows of 172 bytes, none acknowledged: the ring has room for all of them.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(WriteAndFlush(0, 4), 0) << "window " << i;
  PcivTransSender* s = PcivSenderOf(0);
  EXPECT_EQ(s->writePos, 100u * 172u);
  // An acknowledgement that ends inside the batch frees the ring up to there; the
  // last window's end frees the rest; one past what was written frees nothing.
  AckUpTo(0, 50 * 172);
  EXPECT_EQ(s->readPos.load(), 50u * 172u);
  AckUpTo(0, 100 * 172);
  EXPECT_EQ(s->readPos.load(), 100u * 172u);
  PCIV_Trans_AckWindow(rx_[0], rx_[0]->ring, 100 * 172 + 4);
  usleep(50000);
  EXPECT_EQ(s->readPos.load(), 100u * 172u);
  // All windows came, each once and in order.
  uint32_t seq = 0;
  uint8_t* win = nullptr;
  uint32_t len = 0;
  while (PCIV_Trans_GetWindow(rx_[0], &win, &len) == 0) EXPECT_EQ(rx_[0]->lastNoticeSeq, seq++);
  EXPECT_EQ(seq, 100u);
}

TEST_F(PcivSenderTest, RingRoomRefusalsOfBothKindsAreCountedWithTheirFigures) {
  SetUpChannel(1, 8192);
  const uint32_t endRefusals = LinkWord(kLinkEndRefusals), wrapRefusals = LinkWord(kLinkWrapRefusals);
  ASSERT_EQ(WriteAndFlush(1, 3832), 0);  // 0..4000
  ASSERT_EQ(WriteAndFlush(1, 3832), 0);  // 4000..8000
  // 400 bytes pass the end and the reader is still at 0.
  EXPECT_EQ(WriteAndFlush(1, 232), -1);
  EXPECT_EQ(LinkWord(kLinkEndRefusals), endRefusals + 1);
  for (uint32_t k = 1; k < 5; ++k)
    EXPECT_EQ(LinkWord(kLinkEndRefusals + k), (std::array<uint32_t, 4>{400, 8000, 0, 8192}[k - 1])) << k;
  // With the first window acknowledged the 400 bytes wrap to 0 ...
  AckUpTo(1, 4000);
  ASSERT_EQ(WriteAndFlush(1, 232), 0);  // 0..400
  // ... and the wrapped writer may not reach the reader.
  EXPECT_EQ(WriteAndFlush(1, 3432), -1);
  EXPECT_EQ(LinkWord(kLinkWrapRefusals), wrapRefusals + 1);
  for (uint32_t k = 1; k < 5; ++k)
    EXPECT_EQ(LinkWord(kLinkWrapRefusals + k), (std::array<uint32_t, 4>{3600, 400, 4000, 8192}[k - 1])) << k;
  // The end of the last window before the wrap frees the ring's tail.
  AckUpTo(1, 8000);
  EXPECT_EQ(WriteAndFlush(1, 3432), 0);  // 400..4000
  EXPECT_EQ(PcivSenderOf(1)->writePos, 4000u);
}

TEST_F(PcivSenderTest, AWindowWhoseNoticeFailedIsAnnouncedByTheNextFlush) {
  SetUpChannel(2, 10u << 10);
  const int32_t notice = static_cast<int32_t>(TransNoticePort(2));
  ASSERT_EQ(PcivCloseMsgPort(0, notice), 0);  // chip 1's side of the notice port
  EXPECT_EQ(WriteAndFlush(2, 400), -1);
  PcivTransSender* s = PcivSenderOf(2);
  EXPECT_EQ(s->filled, 0u);  // the data is in the ring; only the notice is owed
  EXPECT_TRUE(s->noticePending);
  EXPECT_EQ(PCIV_Trans_SendData(s), -1);  // still no port: still owed
  AsChip(1);
  ASSERT_EQ(PcivConnectMsgPort(0, notice), 0);
  EXPECT_EQ(PCIV_Trans_SendData(s), 0);
  ASSERT_EQ(WriteAndFlush(2, 100), 0);
  auto got = Drain(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].data, Record(400, static_cast<uint8_t>(400)));
  EXPECT_EQ(got[1].data, Record(100, static_cast<uint8_t>(100)));
  EXPECT_EQ(rx_[2]->lastNoticeSeq, 1u);
}

TEST_F(PcivSenderTest, AChannelThatIsNeverAcknowledgedStallsOnlyItsOwnProducer) {
  SetUpChannel(0, 64u << 10);
  SetUpChannel(3, 8u << 10);
  std::atomic<int> jpegSent{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  struct Ctx {
    std::atomic<int>* sent;
    std::atomic<bool>* stop;
    std::atomic<bool>* done;
  } ctx{&jpegSent, &stop, &done};
  // A producer on channel 3 that will block once its ring is full.
  ASSERT_EQ(OSAL_TaskCreate(
                nullptr, 50, 65536,
                [](void* p) -> void* {
                  auto* c = static_cast<Ctx*>(p);
                  std::vector<uint8_t> rec(2048, 1);
                  PcivStreamHead h{};
                  h.dataLen = 2048;
                  while (!c->stop->load()) {
                    PciSendData(PcivSenderOf(3), rec.data(), &h, 1);
                    ++*c->sent;
                  }
                  *c->done = true;
                  return nullptr;
                },
                1, &ctx),
            0);
  for (int i = 0; i < 1000 && jpegSent.load() < 3; ++i) usleep(1000);
  usleep(50000);
  int stalledAt = jpegSent.load();
  // Channel 0 keeps delivering meanwhile.
  for (int i = 0; i < 20; ++i) {
    auto rec = Record(3000, static_cast<uint8_t>(i));
    PcivStreamHead h = Head(3000);
    ASSERT_EQ(PciSendData(PcivSenderOf(0), rec.data(), &h, 1), 0);
    auto got = Drain(0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, rec);
  }
  EXPECT_EQ(jpegSent.load(), stalledAt);  // still stuck: its windows were never acknowledged
  // Acknowledgements resume: the producer moves again and nothing was lost.
  stop = true;
  std::vector<Piece> jpeg;
  for (int i = 0; i < 2000 && !done.load(); ++i) {
    auto more = Drain(3, true, 5);
    jpeg.insert(jpeg.end(), more.begin(), more.end());
  }
  ASSERT_TRUE(done.load());
  EXPECT_GT(jpegSent.load(), stalledAt);
  auto rest = Drain(3, true, 50);
  jpeg.insert(jpeg.end(), rest.begin(), rest.end());
  EXPECT_EQ(static_cast<int>(jpeg.size()), jpegSent.load());
}

}  // namespace
