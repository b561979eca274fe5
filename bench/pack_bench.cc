// Packing throughput of the PS muxer, the TS packer and the RTP packetizer, each called
// the way its stream packing path calls it (with the copies the path makes), beside a
// memcpy of the same bytes and ffmpeg writing the same stream (-c copy) as a whole
// process, all on the one stream of bench_util.h; throughput counts input bytes. As in
// the paths, each frame is packed into the one pack buffer (1,667,072 bytes, the size
// for HD inputs), and the memcpy copies each frame's packs into such a buffer too.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_util.h"
#include "venc/pack/pack_drivers.h"

namespace {

using benchutil::Es;

void Finish(benchmark::State& state, size_t outBytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Es().bytes));
  state.counters["out_MB"] = static_cast<double>(outBytes) / 1e6;
}

constexpr size_t kPackBufSize = 1667072;

// The same bytes copied NAL unit by NAL unit into the buffer, frame by frame.
void BM_Memcpy(benchmark::State& state) {
  const auto& s = Es();
  packtest::Out out(kPackBufSize);
  size_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (const auto& f : s.frames) {
      out.used = 0;
      for (const auto& n : f.nals) {
        std::memcpy(out.Here(), n.data(), n.size());
        out.used += n.size();
      }
      total += out.used;
      benchmark::DoNotOptimize(out.buf.data());
      benchmark::ClobberMemory();
    }
  }
  Finish(state, total);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// Packs the stream frame by frame into the pack buffer; pack(out, i) packs frame i.
template <class PackFrame>
void PackStream(benchmark::State& state, const char* what, PackFrame pack) {
  packtest::Out out(kPackBufSize);
  size_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (size_t i = 0; i < Es().frames.size(); ++i) {
      out.used = 0;
      if (pack(out, i) != kPackOk) {
        state.SkipWithError(what);
        return;
      }
      total += out.used;
      benchmark::ClobberMemory();
    }
  }
  Finish(state, total);
}

uint32_t Pts(size_t i) { return static_cast<uint32_t>(i) * packtest::kFrame45k; }

// One PSMUX call per pack, as StreamPackPS makes them.
void BM_PsPack(benchmark::State& state) {
  packtest::PsPacker ps(1280, 720, false);
  PackStream(state, "PSMUX_Process failed", [&](packtest::Out& out, size_t i) {
    return ps.Video(out, Es().frames[i], Pts(i), static_cast<uint32_t>(i));
  });
}
BENCHMARK(BM_PsPack)->Unit(benchmark::kMillisecond);

// One TSPACK call per frame with the frame's packs handed over as StreamPackTS does.
void BM_TsPack(benchmark::State& state) {
  packtest::TsPacker ts(false);
  PackStream(state, "TSPACK_Process failed", [&](packtest::Out& out, size_t i) {
    return ts.Video(out, Es().frames[i], Pts(i));
  });
}
BENCHMARK(BM_TsPack)->Unit(benchmark::kMillisecond);

// One RTPPACK call per NAL unit, each unit taken as StreamPackRTP takes it; the argument
// is the largest packet (988 and 7,988 are the two the path uses).
void BM_RtpPack(benchmark::State& state) {
  packtest::RtpPacker rtp(static_cast<uint32_t>(state.range(0)), 1280, 720);
  uint32_t sinceKey = 0;
  PackStream(state, "RTPPACK_Process failed", [&](packtest::Out& out, size_t i) {
    sinceKey = Es().frames[i].key ? 0 : sinceKey + 1;
    return rtp.Video(out, Es().frames[i], Pts(i), static_cast<uint32_t>(i), sinceKey);
  });
}
BENCHMARK(BM_RtpPack)->Arg(988)->Arg(1400)->Arg(7988)->Unit(benchmark::kMillisecond);

// ffmpeg reading the same elementary stream and writing it as a VOB program stream, an
// MPEG-TS or RTP packets of the given largest size (-c copy).
void BM_FfmpegMux(benchmark::State& state, const char* format, int packetSize) {
  const auto& s = Es();
  std::string args = "-r 25 -f h264 -i " + s.file + " -c copy ";
  if (packetSize) args += "-packetsize " + std::to_string(packetSize) + " ";
  args += std::string("-f ") + format + " /dev/null";
  benchutil::TimeFfmpeg(state, args, s.bytes);
}
BENCHMARK_CAPTURE(BM_FfmpegMux, vob, "vob", 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FfmpegMux, mpegts, "mpegts", 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FfmpegMux, rtp988, "rtp", 988)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FfmpegMux, rtp1400, "rtp", 1400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FfmpegMux, rtp7988, "rtp", 7988)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return benchutil::RunWithRatios(argc, argv,
                                  {{"BM_PsPack", "BM_Memcpy", "BM_FfmpegMux/vob"},
                                   {"BM_TsPack", "BM_Memcpy", "BM_FfmpegMux/mpegts"},
                                   {"BM_RtpPack/988", "BM_Memcpy", "BM_FfmpegMux/rtp988"},
                                   {"BM_RtpPack/1400", "BM_Memcpy", "BM_FfmpegMux/rtp1400"},
                                   {"BM_RtpPack/7988", "BM_Memcpy", "BM_FfmpegMux/rtp7988"}});
}
