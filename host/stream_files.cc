/*
 * Sorts a chip's records by type into PS, TS or RTP data, checks and strips their framing, and
 * appends the rest to files that are opened on first use and counted as they grow. Record is the
 * dispatcher and ends in PsInto, TsData or Packet; RtpPoolRecord feeds Packet with a run of
 * packets from one buffer. They share outs_, which Open fills with one entry per encode record and
 * format. A StreamFiles object takes no lock, so its calls must not overlap; just the published
 * list at the end is guarded by a mutex.
 */
#include "host/stream_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

constexpr uint32_t kRecordHead = 32;
constexpr uint32_t kPrivMagic = 0x20122012;
constexpr uint32_t kTsPacket = 188;
constexpr uint32_t kRtpPrefix = 4;
constexpr uint32_t kRtpHead = 12;
constexpr uint32_t kPrivPt = 112;
constexpr uint32_t kSubOffset = 32;

// The top byte is widened before its shift, because a byte of 0x80 or more moved up by 24 would
// not fit a signed int. The bytes 12 20 12 20 give 0x20122012.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

enum class Kind { kNone, kPsVideo, kPsAudio, kTsVideo, kTsAudio, kRtp, kParamSets };

// Types not listed become kNone, which Record accepts and ignores. Types 1 and 4 get here only
// after Record has ruled out a bare cloud frame.
Kind KindOf(uint32_t type) {
  switch (type) {
    case 1: case 2: case 17: case 18: return Kind::kPsVideo;
    case 33: case 40: return Kind::kPsAudio;
    case 4: case 5: case 20: case 21: return Kind::kTsVideo;
    case 34: case 41: return Kind::kTsAudio;
    case 7: case 8: case 23: case 24: case 35: case 42: return Kind::kRtp;
    case 58: case 59: return Kind::kParamSets;
    default: return Kind::kNone;
  }
}

// For PS records with a head and for RTP records this is the sole source of the key flag; TS
// records also accept the key word passed to Record.
bool KeyType(uint32_t type) { return type == 1 || type == 17 || type == 4 || type == 20 || type == 7 || type == 23; }

// Appends the low n bytes of v, lowest first, whatever the host's byte order: 101 in four bytes
// becomes 65 00 00 00.
void PutLe(std::string* s, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}
void PutBe(std::string* s, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) s->push_back(static_cast<char>(v >> (8 * i)));
}

// The magic tells a pcap reader both the byte order and that times are in microseconds, so it must
// agree with PutLe and with the time split in PcapPacket.
std::string PcapHeader() {
  std::string s;
  PutLe(&s, 0xa1b2c3d4, 4);
  PutLe(&s, 2, 2);
  PutLe(&s, 4, 2);
  PutLe(&s, 0, 4);
  PutLe(&s, 0, 4);
  PutLe(&s, 65535, 4);
  PutLe(&s, 101, 4);  // raw IPv4
  return s;
}

// One pcap record: IPv4 and UDP around the RTP packet.
std::string PcapPacket(uint32_t chip, uint16_t port, uint64_t ptsUs, const uint8_t* pkt, size_t n) {
  const uint32_t ipLen = static_cast<uint32_t>(20 + 8 + n);
  std::string ip;
  PutBe(&ip, 0x4500, 2);
  PutBe(&ip, ipLen, 2);
  PutBe(&ip, 0, 4);
  PutBe(&ip, 0x4011, 2);  // TTL 64, UDP
  PutBe(&ip, 0, 2);       // checksum below
  // The low byte of the source address carries the chip number, which tells the chips apart in a
  // capture.
  PutBe(&ip, 0x0a000000u | (chip & 0xFF), 4);
  PutBe(&ip, 0x0a000064u, 4);
  // The header checksum is the complement of the one's-complement sum of its ten 16-bit words,
  // taken while the checksum field is still zero. Carries are folded back in: 0x1A003 becomes
  // 0xA004, stored as 0x5FFB.
  uint32_t sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum += Be16(reinterpret_cast<const uint8_t*>(ip.data()) + i);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  const uint16_t ck = static_cast<uint16_t>(~sum);
  ip[10] = static_cast<char>(ck >> 8);
  ip[11] = static_cast<char>(ck);
  PutBe(&ip, port, 2);
  PutBe(&ip, port, 2);
  PutBe(&ip, static_cast<uint32_t>(8 + n), 2);
  // A UDP checksum of zero means "not computed" in IPv4, so readers accept it.
  PutBe(&ip, 0, 2);
  ip.append(reinterpret_cast<const char*>(pkt), n);
  std::string rec;
  PutLe(&rec, static_cast<uint32_t>(ptsUs / 1000000), 4);
  PutLe(&rec, static_cast<uint32_t>(ptsUs % 1000000), 4);
  // Captured and original length are equal because packets are stored uncut.
  PutLe(&rec, ipLen, 4);
  PutLe(&rec, ipLen, 4);
  return rec + ip;
}

std::mutex g_publishLock;
std::vector<StreamFileEntry> g_published;

}  // namespace

// Records 0 to 31 are main streams and 32 to 63 sub streams: 3 gives chan3_main, 35 gives
// chan3_sub, and 70 falls through to rec70.
std::string StreamNameOf(uint32_t record) {
  if (record < kSubOffset) return "chan" + std::to_string(record) + "_main";
  if (record < 2 * kSubOffset) return "chan" + std::to_string(record - kSubOffset) + "_sub";
  if (record == 64) return "zero_main";
  if (record == 68) return "zero_sub";
  return "rec" + std::to_string(record);
}

StreamFiles::~StreamFiles() {
  for (auto& [k, o] : outs_)
    for (FILE* f : {o.f, o.h264, o.g711})
      if (f) std::fclose(f);
}

// The returned pointer stays good while other streams are added, because std::map does not move
// its elements.
StreamFiles::Out* StreamFiles::Open(uint32_t record, const char* format, std::string* why) {
  auto key = std::make_pair(record, std::string(format));
  auto it = outs_.find(key);
  if (it != outs_.end()) return it->second.f ? &it->second : nullptr;
  // The result is not looked at: an existing directory is fine, and a real failure shows up when
  // fopen fails.
  if (!dirMade_) {
    mkdir(dir_.c_str(), 0755);
    dirMade_ = true;
  }
  Out& o = outs_[key];
  o.e.chip = chip_;
  o.e.record = record;
  o.e.name = StreamNameOf(record);
  o.e.format = format;
  const std::string base = dir_ + "/" + o.e.name;
  const bool rtp = o.e.format == "rtp";
  // Cloud PS needs its own suffix, or it would share chan3_main.ps with the PS records of the same
  // stream.
  o.e.file = base + (rtp ? ".pcap" : o.e.format == "cloud" ? "_cloud.ps" : "." + o.e.format);
  o.f = std::fopen(o.e.file.c_str(), "wb");
  if (o.f && rtp) {
    o.h264 = std::fopen((base + ".h264").c_str(), "wb");
    o.g711 = std::fopen((base + ".g711").c_str(), "wb");
    // The file header has to precede the first packet record, so it is written here, once per
    // file.
    const std::string h = PcapHeader();
    std::fwrite(h.data(), 1, h.size(), o.f);
  }
  if (!o.f || (rtp && (!o.h264 || !o.g711))) {
    *why = "cannot write " + base + " files";
    return nullptr;
  }
  return &o;
}

// With n of 0 neither pointer is touched. Success means stdio took the bytes; they may still sit
// in its buffer until Flush or the close.
bool StreamFiles::Write(FILE* f, const uint8_t* d, size_t n, std::string* why) {
  if (n && std::fwrite(d, 1, n, f) != n) {
    *why = "stream file write failed";
    return false;
  }
  return true;
}

bool StreamFiles::Record(uint32_t record, uint32_t type, bool key, uint64_t ptsUs, const uint8_t* data, size_t len,
                         std::string* why) {
  // Null data is accepted with a length of 0, so each branch below tests len before it reads a
  // byte.
  if (!data && len) {
    *why = "record without data";
    return false;
  }
  // The cloud-service PS of a further chip comes as bare PS frames (no record head)
  // of PS frame type 3 (key), 1 (other video) or 4 (audio); the record types 1 and 4
  // of the PS and TS paths begin with the record head's magic or a TS sync byte.
  if ((type == 1 || type == 3 || type == 4) && len >= 4 && Le32(data) != kPrivMagic && data[0] != 0x47)
    return CloudPsData(record, type != 4, type == 3, data, len, why);
  const Kind k = KindOf(type);
  if (k == Kind::kNone) return true;  // not a packed-stream record
  switch (k) {
    case Kind::kPsVideo:
    case Kind::kPsAudio: {
      if (len < kRecordHead || Le32(data) != kPrivMagic) {
        *why = "PS record of type " + std::to_string(type) + " without its record head";
        return false;
      }
      const uint32_t n = Le32(data + 8);
      // Comparing with len - kRecordHead cannot overflow, since len was checked above. In a
      // 40-byte record a head length of 8 passes and 9 is refused; bytes after the stated length
      // are dropped.
      if (n > len - kRecordHead) {
        *why = "PS record of type " + std::to_string(type) + ": head length " + std::to_string(n) + " past the " +
               std::to_string(len) + "-byte record";
        return false;
      }
      return PsData(record, k == Kind::kPsVideo, KeyType(type), data + kRecordHead, n, why);
    }
    case Kind::kTsVideo:
    case Kind::kTsAudio:
      return TsData(record, k == Kind::kTsVideo, KeyType(type) || key, data, len, why);
    case Kind::kRtp: {
      Out* o = Open(record, "rtp", why);
      if (!o) return false;
      // Counted before the checks, here as in PsInto and TsData, so `records` includes refused
      // ones.
      ++o->e.records;
      if (len < kRtpPrefix || data[0] != 0x03 || data[1] != 0x00) {
        *why = "RTP record without its packet prefix";
        return false;
      }
      const uint32_t total = data[2] | data[3] << 8;
      // The length includes its own 4-byte prefix, so 16 is the least that holds an RTP head.
      // Packet reads those 12 bytes unchecked and relies on this test.
      if (total < kRtpPrefix + kRtpHead || total > len) {
        *why = "RTP record: packet length " + std::to_string(total) + " against a " + std::to_string(len) +
               "-byte record";
        return false;
      }
      return Packet(o, record, ptsUs, data + kRtpPrefix, total - kRtpPrefix, KeyType(type), why);
    }
    case Kind::kParamSets: {
      const uint32_t main = record;
      Out* o = Open(main, "rtp", why);
      if (!o) return false;
      // The data is not read, just counted, but the Open above creates the three RTP files even if
      // no packet follows.
      ++o->e.paramSets;
      return true;
    }
    case Kind::kNone:
      break;
  }
  return true;
}

bool StreamFiles::PsData(uint32_t record, bool video, bool key, const uint8_t* data, size_t len, std::string* why) {
  return PsInto("ps", record, video, key, data, len, why);
}

bool StreamFiles::CloudPsData(uint32_t record, bool video, bool key, const uint8_t* data, size_t len,
                              std::string* why) {
  return PsInto("cloud", record, video, key, data, len, why);
}

bool StreamFiles::PsInto(const char* format, uint32_t record, bool video, bool key, const uint8_t* data, size_t len,
                         std::string* why) {
  Out* o = Open(record, format, why);
  if (!o) return false;
  ++o->e.records;
  // Accepts 00 00 01 followed by 0xB9 or higher, such as the pack start 0xBA; a bare video start
  // code is refused.
  if (len < 4 || Be16(data) != 0 || data[2] != 1 || data[3] < 0xB9) {
    *why = "PS data of record " + std::to_string(record) + " does not begin with a start code";
    return false;
  }
  if (video) {
    ++o->e.frames;
    if (key) ++o->e.keyFrames;
  } else {
    ++o->e.audioFrames;
  }
  o->e.bytes += len;
  return Write(o->f, data, len, why);
}

bool StreamFiles::TsData(uint32_t record, bool video, bool key, const uint8_t* data, size_t len, std::string* why) {
  Out* o = Open(record, "ts", why);
  if (!o) return false;
  ++o->e.records;
  if (len == 0 || len % kTsPacket != 0) {
    *why = "TS data of " + std::to_string(len) + " bytes is not whole packets";
    return false;
  }
  // All sync bytes are checked before anything is written, so one bad packet at the end keeps the
  // whole record out of the file.
  for (size_t i = 0; i < len; i += kTsPacket)
    if (data[i] != 0x47) {
      *why = "TS packet without its sync byte";
      return false;
    }
  if (video) {
    ++o->e.frames;
    if (key) ++o->e.keyFrames;
  } else {
    ++o->e.audioFrames;
  }
  o->e.bytes += len;
  return Write(o->f, data, len, why);
}

// Walks packets laid end to end. Packets ahead of a bad prefix have already been written when it
// returns false, and no key frames are counted on this path.
bool StreamFiles::RtpPoolRecord(uint32_t record, uint64_t ptsUs, const uint8_t* data, size_t len, std::string* why) {
  Out* o = Open(record, "rtp", why);
  if (!o) return false;
  ++o->e.records;
  size_t off = 0;
  while (off + kRtpPrefix <= len) {
    const uint8_t* p = data + off;
    const uint32_t total = p[2] | p[3] << 8;
    if (p[0] != 0x03 || p[1] != 0x00 || total < kRtpPrefix + kRtpHead || total > len - off) {
      *why = "net pool RTP record: bad packet prefix at byte " + std::to_string(off);
      return false;
    }
    if (!Packet(o, record, ptsUs, p + kRtpPrefix, total - kRtpPrefix, false, why)) return false;
    // Packets start on 4-byte boundaries: one of 1001 bytes moves the offset by 1004. The minimum
    // of 16 checked above guarantees progress.
    off += (total + 3) & ~3u;
  }
  return true;
}

// One RTP packet: into the pcap, and its payload into the elementary-stream files.
bool StreamFiles::Packet(Out* o, uint32_t record, uint64_t ptsUs, const uint8_t* pkt, size_t n, bool keyRecord,
                         std::string* why) {
  if ((pkt[0] >> 6) != 2) {
    *why = "RTP packet of version " + std::to_string(pkt[0] >> 6);
    return false;
  }
  // The payload follows the 12-byte head and four bytes for each contributing source, so two
  // sources put it at 20.
  size_t start = kRtpHead + 4u * (pkt[0] & 0x0F);
  size_t end = n;
  if (pkt[0] & 0x10) {
    if (start + 4 > n) {
      *why = "RTP header extension past the packet";
      return false;
    }
    // The extension's length counts 32-bit words after its own 4-byte head: 3 moves the start by
    // 16. A length that runs past the packet is caught by the start > end test below.
    start += 4 + 4u * Be16(pkt + start + 2);
  }
  if (pkt[0] & 0x20) {
    // The last byte counts the padding including itself, so 0 is invalid. With n of 100 and a
    // count of 4 the payload ends at 96.
    const uint8_t pad = pkt[n - 1];
    if (pad == 0 || pad > n) {
      *why = "RTP padding count past the packet";
      return false;
    }
    end = n - pad;
  }
  // One test covers an overlong source list, extension or padding, and keeps end - start from
  // wrapping below zero.
  if (start > end) {
    *why = "RTP payload offset past the packet";
    return false;
  }
  // The capture gets the whole packet, with extension and padding. Record 3 goes to port 20006.
  const std::string rec = PcapPacket(chip_, static_cast<uint16_t>(kRtpBasePort + 2 * record), ptsUs, pkt, n);
  if (!Write(o->f, reinterpret_cast<const uint8_t*>(rec.data()), rec.size(), why)) return false;
  o->e.bytes += n;
  if (!o->e.firstPtsUs) o->e.firstPtsUs = ptsUs;
  o->e.lastPtsUs = ptsUs;
  const uint32_t pt = pkt[1] & 0x7F;
  const bool marker = pkt[1] & 0x80;
  const uint8_t* pl = pkt + start;
  const size_t pn = end - start;
  // These packets stay in the capture but add nothing to the elementary streams or frame counts.
  if (pt == kPrivPt) return true;
  if (pt != kRtpVideoPt) {
    if (marker) ++o->e.audioFrames;
    return Write(o->g711, pl, pn, why);
  }
  // The marker bit is set on the last packet of a picture, so this counts pictures rather than
  // packets.
  if (marker) {
    ++o->e.frames;
    if (keyRecord) ++o->e.keyFrames;
  }
  if (pn == 0) return true;
  static constexpr uint8_t kStart[4] = {0, 0, 0, 1};
  const uint8_t type = pl[0] & 0x1F;
  if (type >= 1 && type <= 23) return Write(o->h264, kStart, 4, why) && Write(o->h264, pl, pn, why);
  // Aggregated and other fragment types are refused. An FU-A packet needs two bytes before its
  // data: the indicator and the fragment header.
  if (type != 28 || pn < 2) {
    *why = "RTP video payload of NAL type " + std::to_string(type);
    return false;
  }
  if (pl[1] & 0x80) {
    // The first fragment rebuilds the NAL header from the indicator's top three bits and the
    // fragment header's low five: 0x7C and 0x85 give 0x65. Later fragments are simply appended, so
    // packets must arrive in order.
    const uint8_t hdr = static_cast<uint8_t>((pl[0] & 0xE0) | (pl[1] & 0x1F));
    if (!Write(o->h264, kStart, 4, why) || !Write(o->h264, &hdr, 1, why)) return false;
  }
  return Write(o->h264, pl + 2, pn - 2, why);
}

void StreamFiles::Flush() {
  for (auto& [k, o] : outs_)
    for (FILE* f : {o.f, o.h264, o.g711})
      if (f) std::fflush(f);
}

std::vector<StreamFileEntry> StreamFiles::Entries() const {
  std::vector<StreamFileEntry> v;
  for (const auto& [k, o] : outs_) v.push_back(o.e);
  return v;
}

// The map sorts by record first, so the formats of one record are neighbours. The largest count is
// taken, not the sum, since formats may carry the same pictures: 100 and 98 give 100.
uint64_t StreamFiles::VideoFrames(uint32_t record) const {
  uint64_t n = 0;
  for (auto it = outs_.lower_bound({record, ""}); it != outs_.end() && it->first.first == record; ++it)
    n = std::max(n, it->second.e.frames);
  return n;
}

void PublishStreamFiles(const std::vector<StreamFileEntry>& entries) {
  std::lock_guard<std::mutex> g(g_publishLock);
  g_published.insert(g_published.end(), entries.begin(), entries.end());
}

// Returns a copy made under the lock, so the caller can walk it while another thread publishes.
std::vector<StreamFileEntry> PublishedStreamFiles() {
  std::lock_guard<std::mutex> g(g_publishLock);
  return g_published;
}
