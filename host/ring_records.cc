/*
 * Checks transfer windows and joins the pieces in them into records. Window walks from head to
 * head and passes the data on to Piece, which keeps one open record in cur_, across windows if
 * need be, and gives it to the sink at its last piece. Faults are counted and reported through
 * problem_, and reading goes on with the next window.
 */
#include "host/ring_records.h"

#include <cstring>

#include "core/wire/le.h"

namespace {
constexpr uint32_t kTypeOffset = 48;
}  // namespace

void RingRecordAssembler::Window(const uint8_t* win, uint32_t len, uint32_t seq) {
  ++counts_.windows;
  counts_.bytes += len;
  if (haveSeq_ && seq != nextSeq_) {
    ++counts_.seqErrors;
    problem_("window sequence " + std::to_string(seq) + " where " + std::to_string(nextSeq_) + " was due");
  }
  haveSeq_ = true;
  // Follows the number that came, so a gap counts once: after 5, a 7 is an error, and then 8 is
  // due.
  nextSeq_ = seq + 1;
  uint32_t off = 0;
  while (off < len) {
    if (len - off < sizeof(PcivStreamHead)) {
      ++counts_.badHeads;
      problem_("window " + std::to_string(seq) + ": " + std::to_string(len - off) + " bytes after the last record");
      return;
    }
    PcivStreamHead h;
    std::memcpy(&h, win + off, sizeof(h));
    // The check above made sure a whole head is left, so the subtraction cannot wrap. A bad length
    // hides where the next head starts, hence the rest is dropped.
    if (h.magic != PCIV_STREAM_MAGIC || h.dataLen > len - off - sizeof(h) || (h.dataLen & 3)) {
      ++counts_.badHeads;
      problem_("window " + std::to_string(seq) + " offset " + std::to_string(off) + ": bad head (magic " +
               std::to_string(h.magic) + ", length " + std::to_string(h.dataLen) + "); rest of the window dropped");
      return;
    }
    off += sizeof(h);
    Piece(h, win + off, seq);
    off += h.dataLen;
  }
}

void RingRecordAssembler::Piece(const PcivStreamHead& h, const uint8_t* data, uint32_t seq) {
  ++counts_.pieces;
  if (h.firstPiece) {
    if (inRecord_) {
      ++counts_.markErrors;
      problem_("a first piece while a record of " + std::to_string(cur_.data.size()) + " bytes was open; dropped it");
    }
    cur_ = RingRecord{};
    // The record keeps the head of its first piece; the heads of later pieces serve only for their
    // marks and lengths.
    cur_.head = h;
    cur_.type = wire::RdLe32(reinterpret_cast<const uint8_t*>(&h) + kTypeOffset);
    inRecord_ = true;
  } else if (!inRecord_) {
    ++counts_.markErrors;
    problem_("a piece of " + std::to_string(h.dataLen) + " bytes without a first piece, dropped");
    return;
  }
  cur_.data.insert(cur_.data.end(), data, data + h.dataLen);
  ++cur_.pieces;
  if (!h.lastPiece) return;
  cur_.windowSeq = seq;
  ++counts_.records;
  if (cur_.pieces > 1) ++counts_.multiPiece;
  inRecord_ = false;
  sink_(cur_);
}
