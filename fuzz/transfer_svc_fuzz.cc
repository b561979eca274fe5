// The PCIe transfer: the sender's ring positions under any acknowledgements, the
// receiver's window notices and record copy over a ring of any contents, and the
// host emulator's record assembly and stream files behind it.
//
// The sender side checks what the acknowledgements must never allow: a new window
// that overlaps one the host has not acknowledged, or an acknowledged end behind
// which nothing was written.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/pciv_receiver.h"
#include "core/pciv_sender.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/svc_fuzz_util.h"
#include "host/ring_records.h"
#include "host/stream_files.h"

namespace {

constexpr uint32_t kMaxRing = 65536;
constexpr int kMaxWindows = 256;
uint8_t* g_ring = nullptr;
uint8_t* g_dst = nullptr;
std::string g_dir;
uint32_t g_sink = 0;

struct Span {
  uint32_t start, end;
};

// The windows written and not yet acknowledged, oldest first.
struct Outstanding {
  Span w[kMaxWindows];
  int n = 0;
  bool Overlaps(uint32_t start, uint32_t end) const {
    for (int i = 0; i < n; ++i)
      if (start < w[i].end && w[i].start < end) return true;
    return false;
  }
  // Frees everything up to `end` in write order; false when no window holds it.
  bool FreeUpTo(uint32_t end) {
    for (int i = 0; i < n; ++i) {
      if (end > w[i].start && end <= w[i].end) {
        int keep = end == w[i].end ? i + 1 : i;
        if (end < w[i].end) w[i].start = end;
        std::memmove(w, w + keep, sizeof(Span) * static_cast<size_t>(n - keep));
        n -= keep;
        return true;
      }
    }
    return false;
  }
};

void SenderStep(PcivTransSender* s, Outstanding* out, fuzzsvc::Reader* in) {
  uint32_t kind = in->U8();
  if ((kind & 1) == 0) {
    const uint32_t n = 1 + in->U16() % (s->ringLen + 64);
    if (s->readPos == s->writePos && out->n) std::abort();  // an empty ring with data unread
    const int64_t at = PcivSenderPlace(s, n);
    if (at < 0) return;
    const uint32_t pos = static_cast<uint32_t>(at);
    if (static_cast<uint64_t>(pos) + n > s->ringLen) std::abort();  // past the ring's end
    if (out->Overlaps(pos, pos + n)) std::abort();                 // unacknowledged data overwritten
    if (out->n == kMaxWindows) return;
    PcivSenderWritten(s, pos, n);
    out->w[out->n++] = {pos, pos + n};
    return;
  }
  // An acknowledgement: the end of a window written (the host's usual one), or any.
  PcivMsg msg{};
  PcivWindow ack{in->U32(), in->U32(), in->U32()};
  if ((kind & 2) && out->n) ack.end = out->w[in->U8() % out->n].end;
  msg.head = {0, PCIV_MSG_ACK, (kind & 4) ? in->U8() % 12u : static_cast<uint32_t>(sizeof(ack)), 0};
  std::memcpy(msg.body, &ack, sizeof(ack));
  const uint32_t before = s->readPos;
  PcivTakeAck(s, &msg);
  const uint32_t after = s->readPos;
  if (after != before && !out->FreeUpTo(after)) std::abort();  // nothing written behind that end
}

void ReceiverStep(fuzzsvc::Reader* in, uint32_t ringLen, RingRecordAssembler* asmb) {
  PcivTransReceiver r{};
  r.ring = g_ring;
  r.ringLen = ringLen;
  PcivMsg msg{};
  uint32_t t = in->U8();
  msg.head = {1, (t & 0x80) ? t & 0x7F : PCIV_MSG_WINDOW, (t & 0x40) ? in->U8() % 16u : 12u, 0};
  in->Bytes(msg.body, 12);
  // The window's bytes: written into the ring at its start.
  PcivWindow w{};
  std::memcpy(&w, msg.body, sizeof(w));
  uint8_t* win = nullptr;
  uint32_t len = 0;
  if (PcivWindowOfNotice(&r, &msg, &win, &len) != 0) return;
  if (win < g_ring || win + len > g_ring + ringLen) std::abort();
  std::memset(win, 0, len);
  in->Bytes(win, in->U16() % (len + 1));
  const uint32_t cap = in->U16() % (kMaxRing + 1);
  if (PcivCopyRecords(win, len, g_dst, cap) > cap) std::abort();
  asmb->Window(win, len, w.seq);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsvc::QuietProcess();
  g_ring = new uint8_t[kMaxRing]();
  g_dst = new uint8_t[kMaxRing];
  g_dir = fuzzsvc::MakeRunFolder("dspfuzzfiles");
  if (!g_dir.empty()) std::atexit([] {
    std::string cmd = "rm -rf " + g_dir;
    if (std::system(cmd.c_str()) != 0) {
    }
  });
  return 0;
}

// Input: ring length (u16, in words), then steps: a kind byte (0 sender, 1 receiver)
// and the step's fields.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsvc::Reader in{data, size};
  const uint32_t ringLen = 4 * (1 + in.U16() % (kMaxRing / 4));
  static PcivTransSender s;
  s.ringLen = ringLen;
  s.readPos = 0;
  s.writePos = 0;
  s.wrapEnd = 0;
  s.lastAckSeq = 0xFFFFFFFF;
  Outstanding out;
  StreamFiles files(1, g_dir + "/out");
  RingRecordAssembler asmb(
      [&](const RingRecord& rec) {
        g_sink += fuzzin::Touch(rec.data.data(), rec.data.size());
        std::string why;
        files.Record(rec.head.chan % 8, rec.type, rec.head.flags & 1, rec.windowSeq, rec.data.data(),
                     rec.data.size(), &why);
      },
      [](const std::string& problem) { g_sink += static_cast<uint32_t>(problem.size()); });
  for (int i = 0; i < 64 && !in.Empty(); ++i) {
    if (in.U8() & 1)
      ReceiverStep(&in, ringLen, &asmb);
    else
      SenderStep(&s, &out, &in);
  }
  return 0;
}
