// What the packing and unpacking benchmarks share: the stream they run on and the table
// of ratios printed after the run.
//
// The stream is H.264 made by ffmpeg/x264 when the benchmark starts: 1280x720 at 25 fps,
// 8 Mbit/s, one key frame every 25 frames, no B-frames, at least 20 MB. A stream of that
// size does not stay in the caches, so the packers and the memcpy they are held against
// both read from and write to memory, as they do on a recording.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "venc/pack/pack_test_util.h"

namespace benchutil {

inline constexpr size_t kMinStreamBytes = 20u << 20;
inline constexpr int kStreamFrames = 700;  // 28 s

struct Stream {
  std::string dir;
  std::string file;  // the Annex B stream ffmpeg wrote, for the ffmpeg runs
  std::vector<packtest::EsFrame> frames;
  size_t bytes = 0;  // of all NAL units
};

// Made on first use; empty frames when ffmpeg is missing or the stream came out short.
inline const Stream& Es() {
  static Stream s = [] {
    Stream st;
    if (!packtest::HaveTool("ffmpeg")) return st;
    st.dir = packtest::TempDir();
    st.file = st.dir + "/src.h264";
    const std::string cmd =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25 -frames:v " +
        std::to_string(kStreamFrames) +
        " -c:v libx264 -preset veryfast -bf 0 -g 25 -keyint_min 25 -sc_threshold 0"
        " -b:v 8M -maxrate 8M -bufsize 8M -x264-params aud=1 -pix_fmt yuv420p -f h264 " +
        st.file;
    int rc = 0;
    packtest::Sh(cmd, &rc);
    if (rc != 0) return st;
    st.frames = packtest::SplitAnnexB(packtest::ReadFile(st.file));
    for (const auto& f : st.frames)
      for (const auto& n : f.nals) st.bytes += n.size();
    if (st.bytes < kMinStreamBytes) st.frames.clear();
    return st;
  }();
  return s;
}

// Makes the stream before any benchmark runs; false (with the reason) when it cannot.
inline bool StreamReady() {
  const Stream& s = Es();
  if (s.frames.empty()) {
    std::fprintf(stderr, "no benchmark stream: ffmpeg with libx264 must make %zu MB or more\n",
                 kMinStreamBytes >> 20);
    return false;
  }
  std::printf("stream: %zu frames, %.1f MB of H.264 (%s)\n", s.frames.size(), s.bytes / 1e6,
              s.file.c_str());
  return true;
}

// One line of the ratio table: a benchmark and the two it is held against (prefixes of
// benchmark names; an empty ffmpeg name when ffmpeg has no counterpart).
struct RatioRow {
  const char* bench;
  const char* memcpyRef;
  const char* ffmpegRef;
};

// The console output as usual, and the bytes per second of every benchmark kept for the
// table: the median of its repetitions where there are several.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      auto it = r.counters.find("bytes_per_second");
      if (r.error_occurred || it == r.counters.end()) continue;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      rates_[r.run_name.str()] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios(const std::vector<RatioRow>& rows) const {
    std::printf("\nThroughput ratios of this run (input bytes per second):\n");
    std::printf("%-34s %10s %8s  %-30s %8s  %s\n", "benchmark", "MB/s", "x memcpy", "memcpy",
                "x ffmpeg", "ffmpeg");
    for (const RatioRow& row : rows)
      for (const auto& [name, rate] : rates_) {
        if (name.rfind(row.bench, 0) != 0) continue;
        const double m = Rate(row.memcpyRef);
        const double f = row.ffmpegRef[0] ? Rate(row.ffmpegRef) : 0;
        std::printf("%-34s %10.0f %8s  %-30s %8s  %s\n", name.c_str(), rate / 1e6,
                    Ratio(rate, m).c_str(), row.memcpyRef, Ratio(rate, f).c_str(),
                    row.ffmpegRef[0] ? row.ffmpegRef : "(none)");
      }
  }

 private:
  double Rate(const std::string& prefix) const {
    for (const auto& [name, rate] : rates_)
      if (name.rfind(prefix, 0) == 0) return rate;
    return 0;
  }
  static std::string Ratio(double v, double ref) {
    if (ref <= 0) return "-";
    char b[32];
    std::snprintf(b, sizeof b, "%.2fx", v / ref);
    return b;
  }

  std::map<std::string, double> rates_;
};

// The main of a benchmark program: the stream first, then the benchmarks, then the table.
// By default every benchmark runs five times, interleaved in random order with the others
// so that a load on the machine falls on all of them alike, and the medians are compared;
// flags given on the command line come later and win.
inline int RunWithRatios(int argc, char** argv, const std::vector<RatioRow>& rows) {
  std::vector<char*> args(argv, argv + argc);
  char reps[] = "--benchmark_repetitions=5";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {reps, interleave, aggregates});
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  if (!StreamReady()) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(rows);
  benchmark::Shutdown();
  packtest::Sh("rm -rf " + Es().dir);
  return 0;
}

// ffmpeg as a whole process over a file of the run, start-up included, its output
// thrown away; the rate counts `bytes` per run.
inline void TimeFfmpeg(benchmark::State& state, const std::string& args, size_t bytes) {
  const std::string cmd = "ffmpeg -nostdin -v error -y " + args;
  for (auto _ : state) {
    int rc = 0;
    const std::string err = packtest::Sh(cmd, &rc, true);
    if (rc != 0) {
      state.SkipWithError(("ffmpeg failed: " + err.substr(0, 200)).c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace benchutil
