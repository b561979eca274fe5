/*
 * Empties the chips' transfer rings on one thread and gives the space back. PollChan takes windows
 * from a channel's receiver, feeds them to its RingRecordAssembler and queues an acknowledgement
 * for each; finished records come back through Record, which writes the files, and ServiceAcks
 * sends what the policy lets go. The channel state has no lock: it belongs to whoever runs Pass,
 * so Stop touches it only after Run has posted done_. Start and Stop belong on one thread, since
 * running_ is a plain bool.
 */
#include "host/ring_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

#include "core/osal/osal.h"
#include "core/pciv_msg.h"
#include "core/pciv_receiver.h"
#include "host/real_ms.h"
#include "host/ring_records.h"
#include "host/stream_files.h"
#include "host/stream_pools.h"
#include "venc/stream_head_words.h"

namespace {

constexpr int32_t kReaderPrio = 60;
constexpr int32_t kReaderStack = 65536;
constexpr uint32_t kIdleSleepUs = 1000;
// A limit per channel and pass, so that a busy channel cannot keep the others waiting.
constexpr uint32_t kWindowsPerPass = 16;
constexpr uint64_t kReorderWaitMs = 20;

// One window not yet acknowledged. `addr` points into the receiver's mapping of the ring, so it
// must not be used after the receiver is freed.
struct PendingAck {
  const uint8_t* addr;
  uint32_t len;
  uint64_t dueMs;
};

}  // namespace

struct RingReader::Chan {
  uint32_t chip = 0, chn = 0;
  AckPolicy policy;
  PcivTransReceiver* rx = nullptr;
  std::unique_ptr<RingRecordAssembler> records;
  std::deque<PendingAck> pending;
  std::string dir;
  FILE* index = nullptr;
  std::map<uint32_t, FILE*> typeFiles;
  // Bytes written per type, which is also the file offset of that type's next record.
  std::map<uint32_t, uint64_t> typeBytes;
  std::map<uint32_t, uint32_t> typeRecords;
  uint32_t recordNo = 0;
  uint32_t acks = 0, bogusAcks = 0;
  std::unique_ptr<StreamFiles> streams;  // the packed-stream channel's files
};

RingReader::RingReader(const HostCtx& ctx, std::vector<ChipRingsOf> chips) : ctx_(ctx) {
  for (const ChipRingsOf& c : chips) {
    for (uint32_t n = 0; n < kTransChanCnt; ++n) {
      auto ch = std::make_unique<Chan>();
      ch->chip = c.chip;
      ch->chn = n;
      ch->policy = ctx.opts->ackPolicy[n];
      PcivTransSetup setup{n, c.chip, 0, c.rings.size[n], c.rings.phys[n], TransNoticePort(n), TransAckPort(n)};
      if (PCIV_Trans_InitReceiver(&setup, &ch->rx) != 0) {
        ctx.log->Printf("chip %u: transfer channel %u: ring 0x%08x cannot be mapped", c.chip, n, c.rings.phys[n]);
        ctx.stats->AddError(c.chip, "transfer ring " + std::to_string(n) + " cannot be mapped");
        // The channel stays in the list without a receiver; Pass and ServiceAcks skip it, and the
        // other rings are still read.
        ch->rx = nullptr;
      }
      // The callbacks keep this pointer. The Chan sits on the heap, so it does not move when
      // chans_ grows.
      Chan* raw = ch.get();
      ch->records = std::make_unique<RingRecordAssembler>(
          [this, raw](const RingRecord& r) { Record(raw, r); },
          [this, raw](const std::string& what) {
            std::string text = "transfer channel " + std::to_string(raw->chn) + ": " + what;
            ctx_.log->Printf("chip %u: %s", raw->chip, text.c_str());
            ctx_.stats->AddError(raw->chip, text);
          });
      ch->dir = ctx.outDir + "/chip" + std::to_string(c.chip) + "/chan" + std::to_string(n);
      if (n == PCIV_SEND_STREAM)
        ch->streams = std::make_unique<StreamFiles>(c.chip, ctx.outDir + "/chip" + std::to_string(c.chip) + "/streams");
      chans_.push_back(std::move(ch));
    }
  }
}

RingReader::~RingReader() {
  // Must come first: the thread uses the files and receivers released below, and the held
  // acknowledgements still need their receiver.
  Stop();
  for (auto& c : chans_) {
    for (auto& [t, f] : c->typeFiles) std::fclose(f);
    if (c->index) std::fclose(c->index);
    if (c->rx) PCIV_Trans_FreeReceiver(c->rx);
  }
}

int32_t RingReader::Start() {
  if (running_) return 0;
  startMs_ = RealMs();
  stop_ = false;
  // Ready before the task exists, because the thread posts it when it ends.
  sem_init(&done_, 0, 0);
  if (OSAL_TaskCreate(nullptr, kReaderPrio, kReaderStack, &RingReader::Thread, 1, this) != 0) {
    sem_destroy(&done_);
    return -1;
  }
  running_ = true;
  return 0;
}

void RingReader::Stop() {
  if (!running_) return;
  stop_ = true;
  sem_wait(&done_);
  sem_destroy(&done_);
  running_ = false;
  for (auto& c : chans_) {
    // No more windows are taken here; only those already read are acknowledged. The counts are
    // copied afterwards, so they include these last acknowledgements.
    ServiceAcks(c.get(), true);
    for (auto& [t, f] : c->typeFiles) std::fflush(f);
    if (c->index) std::fflush(c->index);
    if (c->streams) {
      c->streams->Flush();
      PublishStreamFiles(c->streams->Entries());
      // The chips have stopped: the first chip's pools are read back once.
      PublishStreamFiles(ReadStreamPools(ctx_, c->chip));
    }
    const RingRecordCounts& n = c->records->Counts();
    ctx_.stats->Update(c->chip, [&](ChipStats& s) {
      TransferChanStats& t = s.transfer[c->chn];
      t.windows = n.windows;
      t.bytes = n.bytes;
      t.pieces = n.pieces;
      t.records = n.records;
      t.multiPiece = n.multiPiece;
      t.seqErrors = n.seqErrors;
      t.badHeads = n.badHeads;
      t.markErrors = n.markErrors;
      t.acks = c->acks;
      t.bogusAcks = c->bogusAcks;
      t.byType = c->typeRecords;
    });
  }
}

void* RingReader::Thread(void* self) {
  SetThreadName("hostRings", 0);
  static_cast<RingReader*>(self)->Run();
  return nullptr;
}

void RingReader::Run() {
  while (!stop_)
    if (!Pass()) usleep(kIdleSleepUs);
  sem_post(&done_);
}

bool RingReader::Pass() {
  bool any = false;
  for (auto& c : chans_) {
    if (!c->rx) continue;
    // `|=` does not short-circuit, so each channel is polled even after one has delivered
    // something. Acknowledgements are served on quiet channels too, since they fall due by time.
    any |= PollChan(c.get());
    ServiceAcks(c.get(), false);
  }
  return any;
}

bool RingReader::PollChan(Chan* c) {
  bool any = false;
  for (uint32_t n = 0; n < kWindowsPerPass; ++n) {
    uint8_t* win = nullptr;
    uint32_t len = 0;
    if (PCIV_Trans_GetWindow(c->rx, &win, &len) != 0) break;
    any = true;
    ctx_.stats->AddUpward(c->chip, TransNoticePort(c->chn), PCIV_MSG_WINDOW);
    // The assembler copies the data out before the window is queued. Once it is acknowledged, the
    // chip may reuse that part of the ring.
    c->records->Window(win, len, c->rx->lastNoticeSeq);
    c->pending.push_back({win, len, RealMs() + c->policy.delayMs});
  }
  return any;
}

// Sends the acknowledgements whose time has come, as the policy says; `flushAll`
// sends every one still held.
void RingReader::ServiceAcks(Chan* c, bool flushAll) {
  if (!c->rx) return;
  const uint64_t now = RealMs();
  const AckPolicy& p = c->policy;
  auto ready = [&](const PendingAck& a) {
    if (flushAll) return true;
    if (now < a.dueMs || now < startMs_ + p.withholdMs) return false;
    // Counts all windows seen so far. With withholdCount = 3 the first two are held until the
    // third arrives, and from then on this test holds nothing back.
    return c->records->Counts().windows >= p.withholdCount;
  };
  auto send = [&](const PendingAck& a) {
    // Sends a false acknowledgement ahead of the real one, with the right start but ringLen + 4,
    // more than the whole ring, as its second word. The real one follows in any case.
    if (p.bogus) {
      PcivMsg bogus;
      uint32_t start = static_cast<uint32_t>(a.addr - c->rx->ring);
      PcivWindow w{start, c->rx->ringLen + 4, c->rx->nextSeq};
      bogus.head = {c->chip, PCIV_MSG_ACK, sizeof(w), 0};
      std::memcpy(bogus.body, &w, sizeof(w));
      if (PCIV_SendMsg(static_cast<int32_t>(c->chip), static_cast<int32_t>(c->rx->ackPort), &bogus) == 0)
        ++c->bogusAcks;
    }
    if (PCIV_Trans_AckWindow(c->rx, a.addr, a.len) == 0) {
      ++c->acks;
    } else {
      ctx_.stats->AddError(c->chip, "transfer channel " + std::to_string(c->chn) + ": acknowledgement not sent");
    }
  };
  // One acknowledgement, for the newest window that is due, stands for the older ones too. With
  // three due, the third is sent and all three leave the queue, so the count of acks stays below
  // that of windows.
  if (p.cumulative) {
    size_t due = 0;
    while (due < c->pending.size() && ready(c->pending[due])) ++due;
    if (due == 0) return;
    send(c->pending[due - 1]);
    c->pending.erase(c->pending.begin(), c->pending.begin() + static_cast<std::ptrdiff_t>(due));
    return;
  }
  while (!c->pending.empty() && ready(c->pending.front())) {
    if (p.reorder && !flushAll) {
      // Windows go out in swapped pairs: 1 2 3 4 is acknowledged as 2 1 4 3. A lone window waits
      // kReorderWaitMs beyond the later of its due time and the end of the withhold time: due at
      // 100 ms with withholding until 150 ms, it goes at 170 ms. A flush skips all this and sends
      // in order.
      if (c->pending.size() < 2 || !ready(c->pending[1])) {
        // A chip whose ring is full sends no second window: a lone one goes after a while.
        if (now < std::max(c->pending.front().dueMs, startMs_ + p.withholdMs) + kReorderWaitMs) return;
        send(c->pending.front());
        c->pending.pop_front();
        continue;
      }
      send(c->pending[1]);
      send(c->pending[0]);
      c->pending.pop_front();
      c->pending.pop_front();
      continue;
    }
    send(c->pending.front());
    c->pending.pop_front();
  }
}

void RingReader::Record(Chan* c, const RingRecord& rec) {
  // Directories and index are made on the first record, so a channel that brings none leaves
  // nothing behind. An existing directory does no harm; a real failure shows up when the index is
  // opened.
  if (!c->index) {
    mkdir((ctx_.outDir + "/chip" + std::to_string(c->chip)).c_str(), 0755);
    mkdir(c->dir.c_str(), 0755);
    c->index = std::fopen((c->dir + "/index.txt").c_str(), "w");
    if (!c->index) {
      ctx_.stats->AddError(c->chip, "cannot write " + c->dir + "/index.txt");
      return;
    }
    std::fprintf(c->index, "# record type offset length pieces window_seq ms chan\n");
  }
  // A reference into the map, so the file opened below is kept for the next record of this type.
  FILE*& f = c->typeFiles[rec.type];
  if (!f) f = std::fopen((c->dir + "/type" + std::to_string(rec.type) + ".bin").c_str(), "wb");
  if (!f || std::fwrite(rec.data.data(), 1, rec.data.size(), f) != rec.data.size()) {
    ctx_.stats->AddError(c->chip, "cannot write a record of type " + std::to_string(rec.type) + " to " + c->dir);
    return;
  }
  // Printed before it is advanced, so the index gives where the record starts: two records of 100
  // and 40 bytes are listed at 0 and 100.
  uint64_t& off = c->typeBytes[rec.type];
  std::fprintf(c->index, "%u %u %llu %zu %u %u %llu %u\n", c->recordNo++, rec.type, static_cast<unsigned long long>(off),
               rec.data.size(), rec.pieces, rec.windowSeq, static_cast<unsigned long long>(RealMs() - startMs_),
               rec.head.chan);
  off += rec.data.size();
  ++c->typeRecords[rec.type];
  if (c->streams) {
    // The high word is widened before the shift; shifting a 32-bit value by 32 is undefined.
    const uint64_t pts = stream_head::Get(rec.head, stream_head::kPtsLow) |
                         static_cast<uint64_t>(stream_head::Get(rec.head, stream_head::kPtsHigh)) << 32;
    std::string why;
    if (!c->streams->Record(rec.head.chan, rec.type, stream_head::Get(rec.head, stream_head::kKeyFrame) != 0, pts,
                            rec.data.data(), rec.data.size(), &why))
      ctx_.log->Printf("chip %u: stream record %u of encode record %u not written to a stream file: %s", c->chip,
                       c->recordNo - 1, rec.head.chan, why.c_str());
    // Only channels 0 to 31 get an entry in the running frame counts.
    if (rec.head.chan < 32) {
      const uint64_t frames = c->streams->VideoFrames(rec.head.chan);
      ctx_.stats->Update(c->chip, [&](ChipStats& s) { s.framesSoFar[rec.head.chan] = frames; });
    }
  }
}
