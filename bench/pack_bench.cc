// Packing throughput of the PS muxer, the TS packer and the RTP packetizer beside memcpy
// of the same bytes, and the same elementary stream packed by ffmpeg (-c copy) as a
// whole-process comparison.
//
// The stream: 1280x720 H.264 from ffmpeg/x264 (GOP 25, no B-frames), 100 frames, packed
// the way the stream packing paths call the packers; throughput counts input bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "venc/pack/pack_drivers.h"

namespace {

struct Stream {
  std::string dir;
  std::string file;
  std::vector<packtest::EsFrame> frames;
  std::vector<std::vector<uint8_t>> gathered;  // each frame's NAL units in one run
  size_t bytes = 0;
};

const Stream& Es() {
  static Stream s = [] {
    Stream st;
    st.dir = packtest::TempDir();
    st.frames = packtest::EncodeH264(st.dir, 1280, 720, 100, 25);
    st.file = st.dir + "/src_1280x720.h264";
    if (st.frames.empty()) {
      // Without ffmpeg: frames of the same shape (SPS, PPS, IDR every 25, slices).
      for (int i = 0; i < 100; ++i) {
        packtest::EsFrame f;
        f.key = i % 25 == 0;
        const size_t len = f.key ? 60000 : 12000;
        packtest::Nal n(len, static_cast<uint8_t>(i));
        n[0] = n[1] = n[2] = 0;
        n[3] = 1;
        n[4] = f.key ? 0x65 : 0x41;
        f.nals.push_back(n);
        st.frames.push_back(f);
      }
      st.file.clear();
    }
    for (const auto& f : st.frames) {
      std::vector<uint8_t> g;
      for (const auto& n : f.nals) g.insert(g.end(), n.begin(), n.end());
      st.bytes += g.size();
      st.gathered.push_back(std::move(g));
    }
    return st;
  }();
  return s;
}

void Finish(benchmark::State& state, size_t outBytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Es().bytes));
  state.counters["out_bytes"] = static_cast<double>(outBytes);
}

// The same bytes copied NAL unit by NAL unit into one output buffer.
void BM_Memcpy(benchmark::State& state) {
  const Stream& s = Es();
  packtest::Out out(s.bytes * 2);
  for (auto _ : state) {
    out.used = 0;
    for (const auto& f : s.frames)
      for (const auto& n : f.nals) {
        std::memcpy(out.Here(), n.data(), n.size());
        out.used += n.size();
      }
    benchmark::DoNotOptimize(out.buf.data());
    benchmark::ClobberMemory();
  }
  Finish(state, out.used);
}
BENCHMARK(BM_Memcpy);

void BM_PsPack(benchmark::State& state) {
  const Stream& s = Es();
  packtest::PsPacker ps(1280, 720, false);
  packtest::Out out(s.bytes * 2);
  for (auto _ : state) {
    out.used = 0;
    for (size_t i = 0; i < s.frames.size(); ++i)
      if (ps.Video(out, s.frames[i], static_cast<uint32_t>(i) * packtest::kFrame45k,
                   static_cast<uint32_t>(i)) != kPackOk) {
        state.SkipWithError("PSMUX_Process failed");
      }
    benchmark::ClobberMemory();
  }
  Finish(state, out.used);
}
BENCHMARK(BM_PsPack);

void BM_TsPack(benchmark::State& state) {
  const Stream& s = Es();
  packtest::TsPacker ts(false);
  packtest::Out out(s.bytes * 2);
  for (auto _ : state) {
    out.used = 0;
    for (size_t i = 0; i < s.frames.size(); ++i) {
      const auto& g = s.gathered[i];
      if (ts.Call(out, TS_FRAME_VIDEO, s.frames[i].key, g.data(), static_cast<uint32_t>(g.size()),
                  static_cast<uint32_t>(i) * packtest::kFrame45k) != kPackOk) {
        state.SkipWithError("TSPACK_Process failed");
      }
    }
    benchmark::ClobberMemory();
  }
  Finish(state, out.used);
}
BENCHMARK(BM_TsPack);

void BM_RtpPack(benchmark::State& state) {
  const Stream& s = Es();
  packtest::RtpPacker rtp(static_cast<uint32_t>(state.range(0)), 1280, 720);
  packtest::Out out(s.bytes * 2);
  for (auto _ : state) {
    out.used = 0;
    uint32_t sinceKey = 0;
    for (size_t i = 0; i < s.frames.size(); ++i) {
      sinceKey = s.frames[i].key ? 0 : sinceKey + 1;
      if (rtp.Video(out, s.frames[i], static_cast<uint32_t>(i) * packtest::kFrame45k,
                    static_cast<uint32_t>(i), sinceKey) != kPackOk) {
        state.SkipWithError("RTPPACK_Process failed");
      }
    }
    benchmark::ClobberMemory();
  }
  Finish(state, out.used);
}
BENCHMARK(BM_RtpPack)->Arg(7988)->Arg(988);

// ffmpeg reading the same elementary stream and writing it as a VOB program stream or
// an MPEG-TS (-c copy), timed as a whole process.
void BM_FfmpegCopy(benchmark::State& state, const char* format) {
  const Stream& s = Es();
  if (s.file.empty() || !packtest::HaveTool("ffmpeg")) {
    state.SkipWithError("ffmpeg not available");
    return;
  }
  const std::string cmd = "ffmpeg -nostdin -v error -y -r 25 -f h264 -i " + s.file +
                          " -c copy -f " + format + " " + s.dir + "/ff." + format;
  for (auto _ : state) {
    int rc = 0;
    packtest::Sh(cmd, &rc);
    if (rc != 0) state.SkipWithError("ffmpeg failed");
  }
  Finish(state, 0);
}
BENCHMARK_CAPTURE(BM_FfmpegCopy, vob, "vob")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FfmpegCopy, mpegts, "mpegts")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
