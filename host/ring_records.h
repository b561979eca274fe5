// The records of one transfer channel as the host reads them from the windows of
// the chip's ring: each window is checked (heads, lengths, piece marks, the notice
// sequence) and multi-piece records are joined. Pure: bytes in, records out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/wire/pciv_stream_head.h"

// One whole record: the head of its first piece and the joined data.
struct RingRecord {
  PcivStreamHead head;       // of the first piece
  uint32_t type = 0;         // record type (head word at 48)
  uint32_t pieces = 0;
  uint32_t windowSeq = 0;    // notice sequence of the window holding its last piece
  std::vector<uint8_t> data;
};

struct RingRecordCounts {
  uint32_t windows = 0;
  uint64_t bytes = 0;        // window bytes
  uint32_t pieces = 0;
  uint32_t records = 0;
  uint32_t multiPiece = 0;   // records that came in more than one piece
  uint32_t seqErrors = 0;    // notices out of sequence
  uint32_t badHeads = 0;     // heads without the magic, or with a length past the window
  uint32_t markErrors = 0;   // first/last marks out of order
};

class RingRecordAssembler {
 public:
  using Sink = std::function<void(const RingRecord&)>;
  using Problem = std::function<void(const std::string&)>;
  RingRecordAssembler(Sink sink, Problem problem) : sink_(std::move(sink)), problem_(std::move(problem)) {}

  // Takes one window of `len` bytes announced with notice sequence `seq`.
  void Window(const uint8_t* win, uint32_t len, uint32_t seq);
  const RingRecordCounts& Counts() const { return counts_; }

 private:
  void Piece(const PcivStreamHead& h, const uint8_t* data, uint32_t seq);

  Sink sink_;
  Problem problem_;
  RingRecordCounts counts_;
  bool haveSeq_ = false;
  uint32_t nextSeq_ = 0;
  bool inRecord_ = false;
  RingRecord cur_;
};
