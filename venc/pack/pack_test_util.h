// Helpers of the interop tests: run the independent tools (ffmpeg, ffprobe, tshark),
// make H.264 and G.711 streams with them, and cut an Annex B stream into frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace packtest {

inline bool HaveTool(const char* name) {
  std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a shell command; returns its standard output (and error, unless told not to),
// and the exit code.
inline std::string Sh(const std::string& cmd, int* rc = nullptr, bool withStderr = true) {
  std::string out;
  FILE* p = popen((cmd + (withStderr ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (p == nullptr) {
    if (rc) *rc = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = pclose(p);
  if (rc) *rc = st;
  return out;
}

inline std::string TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base ? base : "/tmp") + "/dsppack.XXXXXX";
  std::vector<char> b(tmpl.begin(), tmpl.end());
  b.push_back(0);
  const char* d = mkdtemp(b.data());
  return d ? d : "/tmp";
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& d) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
}

// One NAL unit with a 4-byte start code, as the platform encoder hands its packs over.
using Nal = std::vector<uint8_t>;
struct EsFrame {
  std::vector<Nal> nals;  // access unit delimiters removed
  bool key = false;
};

inline uint8_t NalType(const Nal& n) { return n[4] & 0x1F; }

// Cuts an Annex B stream (3- or 4-byte start codes) into NAL units and the units into
// access units at each access unit delimiter.
inline std::vector<EsFrame> SplitAnnexB(const std::vector<uint8_t>& es) {
  std::vector<std::pair<size_t, size_t>> units;  // payload start, end
  size_t i = 0, start = SIZE_MAX;
  while (i + 3 <= es.size()) {
    if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1) {
      if (start != SIZE_MAX) {
        size_t end = i;
        while (end > start && es[end - 1] == 0) --end;
        units.push_back({start, end});
      }
      start = i + 3;
      i += 3;
    } else {
      ++i;
    }
  }
  if (start != SIZE_MAX) units.push_back({start, es.size()});
  std::vector<EsFrame> frames;
  for (auto [s, e] : units) {
    const uint8_t type = es[s] & 0x1F;
    if (type == 9) {
      frames.emplace_back();
      continue;
    }
    if (type == 6) continue;  // the platform encoder sends parameter sets and slices only
    if (frames.empty()) frames.emplace_back();
    Nal n = {0, 0, 0, 1};
    n.insert(n.end(), es.begin() + s, es.begin() + e);
    if (type == 5) frames.back().key = true;
    frames.back().nals.push_back(std::move(n));
  }
  return frames;
}

// H.264 from Debian's ffmpeg and x264: no B-frames, a key frame every gop frames, an
// access unit delimiter in front of every frame.
inline std::vector<EsFrame> EncodeH264(const std::string& dir, int w, int h, int frames,
                                       int gop) {
  const std::string out = dir + "/src_" + std::to_string(w) + "x" + std::to_string(h) + ".h264";
  const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" +
                          std::to_string(w) + "x" + std::to_string(h) +
                          ":rate=25 -frames:v " + std::to_string(frames) +
                          " -c:v libx264 -preset veryfast -bf 0 -g " + std::to_string(gop) +
                          " -keyint_min " + std::to_string(gop) +
                          " -sc_threshold 0 -x264-params aud=1 -pix_fmt yuv420p -f h264 " + out;
  int rc = 0;
  Sh(cmd, &rc);
  if (rc != 0) return {};
  return SplitAnnexB(ReadFile(out));
}

// AAC (ADTS, 16 kHz mono) from ffmpeg, cut into its ADTS frames of 1,024 samples (64 ms).
inline std::vector<std::vector<uint8_t>> EncodeAac(const std::string& dir, double seconds) {
  const std::string out = dir + "/src.aac";
  const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=16000 "
                          "-t " + std::to_string(seconds) + " -c:a aac -b:a 32k -f adts " + out;
  int rc = 0;
  Sh(cmd, &rc);
  std::vector<std::vector<uint8_t>> v;
  if (rc != 0) return v;
  auto d = ReadFile(out);
  size_t p = 0;
  while (p + 7 <= d.size() && d[p] == 0xFF && (d[p + 1] & 0xF0) == 0xF0) {
    const size_t len = ((d[p + 3] & 3u) << 11) | (d[p + 4] << 3) | (d[p + 5] >> 5);
    if (len < 7 || p + len > d.size()) break;
    v.emplace_back(d.begin() + p, d.begin() + p + len);
    p += len;
  }
  return v;
}

// 8 kHz G.711 A-law from ffmpeg, cut into 320-byte (40 ms) frames.
inline std::vector<std::vector<uint8_t>> EncodeAlaw(const std::string& dir, int frames) {
  const std::string out = dir + "/src.alaw";
  const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=8000 "
                          "-t " + std::to_string(frames * 0.04 + 0.1) +
                          " -c:a pcm_alaw -f alaw " + out;
  int rc = 0;
  Sh(cmd, &rc);
  std::vector<std::vector<uint8_t>> v;
  if (rc != 0) return v;
  auto d = ReadFile(out);
  for (size_t p = 0; p + 320 <= d.size() && static_cast<int>(v.size()) < frames; p += 320)
    v.emplace_back(d.begin() + p, d.begin() + p + 320);
  return v;
}

}  // namespace packtest
