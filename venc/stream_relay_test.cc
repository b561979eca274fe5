/*
 * Drives both ends of the relay in one process: MakeRelayRecords cuts test frames into records, a
 * capturing sink stores them in place of the transfer, and Feed hands them to StreamPackSlaveFrm.
 * The first tests compare the records word by word. The fixture tests then look at what reaches
 * record 0's pool, either as a stream that ffmpeg decodes or as frame counts and write positions.
 * Between the two ends a test can alter, remove or reorder records, which is how the losses are
 * produced.
 */
#include "venc/stream_relay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/codec/g711.h"
#include "venc/pack/pack_test_util.h"
#include "venc/pack_svc_test_util.h"
#include "venc/stream_head_words.h"

namespace {

using packsvc::Nal;
using packsvc::TestFrame;

// Owns a copy of one record, so tests may change its head before feeding it.
struct RelayRecord {
  PcivStreamHead head;
  std::vector<uint8_t> data;
  uint32_t Word(uint32_t off) const { return stream_head::Get(head, off); }
};

// Has to copy, because the next piece overwrites the same scratch. The copy includes the padding,
// since dataLen is the transfer length.
int32_t Capture(const PcivStreamHead* h, const uint8_t* data, void* user) {
  auto* v = static_cast<std::vector<RelayRecord>*>(user);
  v->push_back({*h, std::vector<uint8_t>(data, data + h->dataLen)});
  return 0;
}

std::vector<RelayRecord> Relay(int32_t rec, VENC_STREAM_S* f, int32_t isVideo, const PrivDateTime& t = {}) {
  std::vector<RelayRecord> out;
  std::vector<uint8_t> scratch(1u << 20);
  MakeRelayRecords(rec, f, isVideo, t, scratch.data(), static_cast<uint32_t>(scratch.size()), Capture, &out);
  return out;
}

constexpr PrivDateTime kRelayTime{2021, 3, 4, 5, 6, 7, 890};

TEST(StreamRelay, TransferLengthIsThePieceRoundedDownToFourPlusFour) {
  struct Case {
    uint32_t piece, transfer;
  };
  // A multiple of four still gains four bytes: 4 becomes 8. An uneven length fills up to the next
  // multiple: 1001 becomes 1004.
  for (const Case c : {Case{1, 4}, Case{3, 4}, Case{4, 8}, Case{5, 8}, Case{8, 12}, Case{1001, 1004}})
    EXPECT_EQ(RelayTransferLen(c.piece), c.transfer) << c.piece;
}

TEST(StreamRelay, EveryPieceGoesWithItsRelayHeadAndZeroPadding) {
  ResetEncRecords();
  // This value is what the kRelayWord check below expects back.
  encCtrl[5].bRelay = 1;
  TestFrame f;
  f.nals = {Nal(0x67, 9), Nal(0x68, 3), Nal(0x65, 30)};
  f.split = {0, 0, 11};  // the slice in two pieces of 11 and 24 bytes
  // Needs more than 32 bits, so that a swapped or lost high word shows up.
  f.pts = 0x123456789AULL;
  f.refSlice = 5;
  const auto recs = Relay(5, f.Stream(), 1, kRelayTime);
  ASSERT_EQ(recs.size(), 4u);
  struct Want {
    uint32_t pack, piece, len, complete;
  };
  // Nal yields five bytes more than its second argument here: 9 gives 14, 3 gives 8, and 30 gives
  // 35, which is cut into 11 and 24.
  const Want want[] = {{0, 0, 14, 0}, {1, 0, 8, 0}, {2, 0, 11, 0}, {2, 1, 24, 1}};
  for (size_t i = 0; i < recs.size(); ++i) {
    const RelayRecord& r = recs[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(r.head.magic, PCIV_STREAM_MAGIC);
    EXPECT_EQ(r.head.chan, 5u);
    EXPECT_EQ(r.head.dataLen, RelayTransferLen(want[i].len));
    EXPECT_EQ(r.Word(stream_head::kType), 0u);  // no packed-stream record
    EXPECT_EQ(r.Word(relay_head::kVideo), 1u);
    EXPECT_EQ(r.Word(relay_head::kPtsLow), 0x3456789Au);
    EXPECT_EQ(r.Word(relay_head::kPtsHigh), 0x12u);
    EXPECT_EQ(r.Word(relay_head::kRelayWord), 1u);
    EXPECT_EQ(r.Word(relay_head::kPackIndex), want[i].pack);
    EXPECT_EQ(r.Word(relay_head::kPieceIndex), want[i].piece);
    EXPECT_EQ(r.Word(relay_head::kPackCount), 3u);
    EXPECT_EQ(r.Word(relay_head::kPieceLen), want[i].len);
    // Both pieces of pack 2 carry the frame-end flag, yet only the second is complete; the two
    // words are not interchangeable.
    EXPECT_EQ(r.Word(relay_head::kFrameEnd), want[i].pack == 2 ? 1u : 0u);
    EXPECT_EQ(r.Word(relay_head::kRefSlice), 5u);
    const uint32_t t[7] = {2021, 3, 4, 5, 6, 7, 890};
    for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(r.Word(relay_head::kDateTime + 4 * k), t[k]);
    EXPECT_EQ(r.Word(relay_head::kComplete), want[i].complete);
    EXPECT_EQ(r.head.release, 0u);
    const std::vector<uint8_t>& nal = f.nals[want[i].pack];
    // The second piece starts where the first was cut, at byte 11 of the slice.
    const uint32_t from = want[i].piece ? f.split[want[i].pack] : 0;
    EXPECT_EQ(0, std::memcmp(r.data.data(), nal.data() + from, want[i].len));
    // From the real length to the end of the record: 14 bytes travel in 16, leaving two zeros to
    // check.
    for (size_t k = want[i].len; k < r.data.size(); ++k) EXPECT_EQ(r.data[k], 0) << k;
  }

  // Audio: one record of the raw PCM, complete.
  std::vector<std::vector<uint8_t>> pcm = {std::vector<uint8_t>(642, 0x11)};
  TestFrame a;
  a.nals = pcm;
  a.pts = 40000;
  const auto ar = Relay(5, a.Stream(), 0);
  ASSERT_EQ(ar.size(), 1u);
  EXPECT_EQ(ar[0].Word(relay_head::kVideo), 0u);
  EXPECT_EQ(ar[0].Word(relay_head::kPieceLen), 642u);
  // 642 rounds down to 640, plus 4.
  EXPECT_EQ(ar[0].head.dataLen, 644u);
  EXPECT_EQ(ar[0].Word(relay_head::kPtsLow), 40000u);
  EXPECT_EQ(ar[0].Word(relay_head::kComplete), 1u);
}

// Plays the relaying chip; the records fed to it are made in the same process instead of arriving
// by transfer.
class StreamRelayRepack : public packsvc::PackSvcTest {
 protected:
  // Chip 0 re-packs record 0, captured by a further chip, as PS (and RTP).
  void StartRelaying(uint32_t packetType, uint32_t streamType) {
    Start(0, packetType);
    encCtrl[0].bRelay = 1;
    encCtrl[0].ownerChip = 1;
    LocalRecord(0, streamType, 320, 240);
    // Null until StartRelaying has run, so the pool helpers below must not be used before it.
    pool_ = &RecPool(0);
  }
  void Feed(const std::vector<RelayRecord>& recs) {
    // The channel in each head picks the encode record, so one call can interleave frames of
    // several records.
    for (const RelayRecord& r : recs) StreamPackSlaveFrm(static_cast<int32_t>(r.head.chan), &r.head, r.data.data());
  }
  uint32_t PooledVideoFrames() const { return pool_->word[rec_pool::kVideoFrames / 4]; }
  // Write position, not a running total: differences give the bytes added only while the ring has
  // not wrapped.
  uint32_t PoolBytes() const { return pool_->word[rec_pool::kWritePos / 4]; }
  // Three uncut packs, hence three relay records, with the third one complete. The loss cases
  // below rely on these positions.
  static TestFrame KeyFrame(uint64_t pts) {
    TestFrame f;
    f.nals = {Nal(0x67, 12), Nal(0x68, 4), Nal(0x65, 300)};
    f.pts = pts;
    return f;
  }
  RecPoolDesc* pool_ = nullptr;
};

TEST_F(StreamRelayRepack, RelayedFrameBecomesAStreamThatFfmpegReads) {
  // The tools are optional on a build machine; without them the test is skipped, not failed.
  for (const char* t : {"ffmpeg", "ffprobe"})
    if (!packtest::HaveTool(t)) GTEST_SKIP() << t << " not installed";
  const auto es = packtest::EncodeH264(dir_, 320, 240, 50, 25);
  if (es.empty()) GTEST_SKIP() << "ffmpeg cannot encode H.264 here";
  StartRelaying(0x05, kStreamVideo);
  NetPoolDesc& net = NetPool(0);
  uint32_t records = 0;
  for (size_t i = 0; i < es.size(); ++i) {
    TestFrame f;
    f.nals = es[i].nals;
    // A first piece of 1,001 bytes travels as 1,004, so any padding copied into the frame would
    // damage the decoded picture data.
    for (const auto& n : f.nals) f.split.push_back(n.size() > 1001 ? 1001 : 0);  // two pieces, odd cut
    // Steps of 40,000 microseconds, which is 25 frames per second.
    f.pts = 1000000 + i * 40000;
    const auto recs = Relay(0, f.Stream(), 1, kRelayTime);
    records += static_cast<uint32_t>(recs.size());
    Feed(recs);
  }
  // Shows that frames really were sent as several pieces; with one record per frame, gathering
  // would go untested.
  EXPECT_GT(records, es.size());
  EXPECT_EQ(PooledVideoFrames(), es.size());
  EXPECT_GT(net.writePos, 0u);  // the RTP copy

  // The key-frame index carries the date-time the capturing chip gave the frame.
  const uint32_t* e0 = &pool_->word[rec_pool::kKeyIndex / 4];
  SysTime st;
  // The time begins at word 2 of an index entry, behind the ring position and the PTS.
  std::memcpy(&st, e0 + 2, sizeof st);
  const std::vector<uint16_t> when = {st.year, st.month, st.day, st.hour, st.minute, st.second};
  EXPECT_EQ(when, (std::vector<uint16_t>{2021, 3, 4, 5, 6, 7}));
  // Two entries used: the 50-frame clip has two key frames.
  EXPECT_EQ(pool_->word[rec_pool::kNextIndex / 4], 2u);

  const std::string ps = dir_ + "/relay.ps";
  packtest::WriteFile(ps, Bytes(*pool_));
  int rc = 0;
  const std::string probe = packtest::Sh(
      "ffprobe -v error -select_streams v -count_frames -show_entries stream=width,height,nb_read_frames -of csv=p=0 " +
          ps,
      &rc, false);
  EXPECT_EQ(rc, 0);
  // Width, height and the number of frames actually decoded, so a frame lost inside the stream
  // fails here.
  EXPECT_EQ(probe, "320,240,50\n");
  // Decodes everything and discards the output; at this log level, empty text means no error was
  // reported.
  EXPECT_EQ(packtest::Sh("ffmpeg -nostdin -v error -i " + ps + " -f null -"), "");
}

TEST_F(StreamRelayRepack, BadPiecesDropTheirFrameOnly) {
  StartRelaying(0x01, kStreamVideo);
  struct Case {
    const char* name;
    uint32_t record;  // which relay record to spoil
    // 0 can serve as the marker because the relay head's words start at offset 52.
    uint32_t off;     // head word, or 0 to drop the record
    uint32_t value;
  };
  const Case cases[] = {
      {"pack index 4", 1, relay_head::kPackIndex, 4},
      {"piece index 2", 1, relay_head::kPieceIndex, 2},
      {"pack count 5", 2, relay_head::kPackCount, 5},
      {"pack count 0", 2, relay_head::kPackCount, 0},
      {"piece longer than the record", 1, relay_head::kPieceLen, 100},
      {"piece of length 0", 1, relay_head::kPieceLen, 0},
      {"frame start missing", 0, 0, 0},
      {"middle pack missing", 1, 0, 0},
  };
  uint64_t pts = 0;
  uint32_t packed = 0;
  // Each round sends a spoiled frame and then a good one, which proves both that the bad frame is
  // dropped and that the list recovers.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFrame bad = KeyFrame(pts += 40000);
    auto recs = Relay(0, bad.Stream(), 1);
    ASSERT_EQ(recs.size(), 3u);
    if (c.off)
      stream_head::Put(&recs[c.record].head, c.off, c.value);
    else
      recs.erase(recs.begin() + c.record);
    // The refusals differ. A bad index or count marks the frame broken; a bad length is rejected
    // before the list is touched, so pack 1 stays empty; without its start, no piece finds an open
    // list.
    Feed(recs);
    EXPECT_EQ(PooledVideoFrames(), packed);
    TestFrame good = KeyFrame(pts += 40000);
    Feed(Relay(0, good.Stream(), 1));
    EXPECT_EQ(PooledVideoFrames(), ++packed);
  }

  // A frame of more packs than the list holds is dropped whole.
  TestFrame big;
  // Five packs exceed the limit of four, so each piece is refused by its pack count, the first one
  // included.
  big.nals = {Nal(0x67, 12), Nal(0x68, 4), Nal(0x65, 100), Nal(0x65, 100), Nal(0x65, 100)};
  big.pts = pts += 40000;
  Feed(Relay(0, big.Stream(), 1));
  EXPECT_EQ(PooledVideoFrames(), packed);

  // Another record's frame start ends an unfinished frame, which is then not packed.
  encCtrl[1].bRelay = 1;
  TestFrame a = KeyFrame(pts += 40000);
  auto ra = Relay(0, a.Stream(), 1);
  TestFrame b = KeyFrame(pts += 40000);
  auto rb = Relay(1, b.Stream(), 1);
  // rb[0] takes the list over from record 0. ra[2] is flagged complete but finds record 1 as
  // owner, so it neither packs its own frame nor ends the other.
  Feed({ra[0], ra[1], rb[0], ra[2]});
  EXPECT_EQ(PooledVideoFrames(), packed);
}

TEST_F(StreamRelayRepack, RelayedPcmIsCheckedAgainstTheAudioBuffer) {
  StartRelaying(0x01, kStreamVideoAudio);
  struct Case {
    uint32_t pcmBytes;
    bool packed;
  };
  uint64_t pts = 0;
  // 2,048 bytes are 1,024 samples, the most the audio buffer takes; 2,050 is one sample more.
  for (const Case c : {Case{640, true}, Case{2048, true}, Case{2050, false}, Case{4096, false}}) {
    SCOPED_TRACE(c.pcmBytes);
    TestFrame a;
    a.nals = {std::vector<uint8_t>(c.pcmBytes, 0)};
    a.pts = pts += 40000;
    const uint32_t before = PoolBytes();
    Feed(Relay(0, a.Stream(), 0));
    const uint32_t grew = PoolBytes() - before;
    if (!c.packed) {
      // A refused block must leave the write position untouched, with no header or partial audio.
      EXPECT_EQ(grew, 0u);
      continue;
    }
    // The PS audio record holds the G.711 of every sample (silence: 0xFF in mu-law).
    EXPECT_GT(grew, c.pcmBytes / 2);
    const auto bytes = Bytes(*pool_);
    const int16_t zero = 0;
    uint8_t zeroCode = 0;
    // The code for silence comes from the encoder itself, so the comparison does not repeat its
    // table.
    G711_Encode(0, 1, &zero, &zeroCode);
    // One code per sample, so 640 bytes give a run of 320. The search starts at `before`,
    // otherwise the run of an earlier case could satisfy it.
    const std::vector<uint8_t> g711(c.pcmBytes / 2, zeroCode);
    EXPECT_NE(std::search(bytes.begin() + before, bytes.end(), g711.begin(), g711.end()), bytes.end());
  }
}

}  // namespace
