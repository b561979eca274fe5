// The host's stream files: the packed-stream records of a chip, one file per encode
// record and format, as a recorder's host keeps them:
//   <name>.ps    PS records (video and audio) without their 32-byte record head
//   <name>_cloud.ps  the cloud-service PS frames (format "cloud"), which come without a head
//   <name>.ts    TS records as they come
//   <name>.pcap  RTP packets as UDP in IPv4 (classic pcap, raw IPv4 link type), port
//                kRtpBasePort + 2 x record
//   <name>.h264  the H.264 carried in the RTP packets (single NAL units and FU-A joined)
//   <name>.g711  the G.711 payload of the RTP audio packets
// where <name> is chan<C>_main, chan<C>_sub, zero_main, zero_sub or rec<R>. Each
// stream is counted (frames, key frames, audio frames, bytes) for summary.json.
// Every length in a record is checked against the record before use; a malformed
// record is refused with the reason and nothing of it is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

inline constexpr uint32_t kRtpBasePort = 20000;
inline constexpr uint32_t kRtpVideoPt = 96;

// The counts of one stream in one format.
struct StreamFileEntry {
  uint32_t chip = 0;
  uint32_t record = 0;      // encode record index
  std::string name;         // chan0_main, zero_sub, ...
  std::string format;       // ps, ts, rtp
  std::string file;         // path of the main file of the format
  uint64_t frames = 0;      // video frames
  uint64_t keyFrames = 0;
  uint64_t audioFrames = 0;
  uint64_t bytes = 0;       // stream bytes written (PS without heads, RTP packets)
  uint64_t records = 0;
  uint32_t paramSets = 0;   // parameter-set records (RTP handle changes)
  uint64_t firstPtsUs = 0, lastPtsUs = 0;
};

// The name of an encode record's stream.
std::string StreamNameOf(uint32_t record);

class StreamFiles {
 public:
  // Files go into `dir` (made on the first record).
  StreamFiles(uint32_t chip, std::string dir) : chip_(chip), dir_(std::move(dir)) {}
  ~StreamFiles();
  StreamFiles(const StreamFiles&) = delete;
  StreamFiles& operator=(const StreamFiles&) = delete;

  // One record of the packed-stream transfer channel: the encode record it belongs
  // to, its record type, the key-frame word and PTS of its head, and its data. False
  // with `why` when the record is malformed or cannot be written.
  bool Record(uint32_t record, uint32_t type, bool key, uint64_t ptsUs, const uint8_t* data, size_t len,
              std::string* why);
  // The RTP packets of the first chip's net pool come without a record type: one
  // pool record of prefixed packets, `key` for a key frame's.
  bool RtpPoolRecord(uint32_t record, uint64_t ptsUs, const uint8_t* data, size_t len, std::string* why);
  // PS data taken from a pool (no record head).
  bool PsData(uint32_t record, bool video, bool key, const uint8_t* data, size_t len, std::string* why);
  bool CloudPsData(uint32_t record, bool video, bool key, const uint8_t* data, size_t len, std::string* why);
  bool TsData(uint32_t record, bool video, bool key, const uint8_t* data, size_t len, std::string* why);
  void Flush();
  std::vector<StreamFileEntry> Entries() const;
  // The video frames of encode record `record` so far (the most of its formats).
  uint64_t VideoFrames(uint32_t record) const;

 private:
  struct Out {
    StreamFileEntry e;
    FILE* f = nullptr;
    FILE* h264 = nullptr;
    FILE* g711 = nullptr;
  };
  Out* Open(uint32_t record, const char* format, std::string* why);
  bool PsInto(const char* format, uint32_t record, bool video, bool key, const uint8_t* data, size_t len,
              std::string* why);
  bool Write(FILE* f, const uint8_t* d, size_t n, std::string* why);
  bool Packet(Out* o, uint32_t record, uint64_t ptsUs, const uint8_t* pkt, size_t n, bool keyRecord,
              std::string* why);

  uint32_t chip_;
  std::string dir_;
  bool dirMade_ = false;
  std::map<std::pair<uint32_t, std::string>, Out> outs_;
};

// The counts of every chip's stream files, published when a chip's reader stops, for
// the summary.
void PublishStreamFiles(const std::vector<StreamFileEntry>& entries);
std::vector<StreamFileEntry> PublishedStreamFiles();
