// Demultiplexing and unpacking throughput beside memcpy of the same bytes, and ffmpeg
// reading the same program stream (-f mpeg -c copy -f null) as a whole-process
// comparison.
//
// The streams: the H.264 of bench_util.h (at least 20 MB, made by ffmpeg at start)
// packed the way the stream packing paths call PSMUX (video only, so that ffmpeg copies
// every stream it finds) and RTPPACK (with a 320-byte G.711 frame per video frame).
// Throughput counts the packed stream's bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_util.h"
#include "vdec/demux/demux_test_util.h"
#include "vdec/demux/ipc_prefix.h"
#include "vdec/demux/ps_demux.h"
#include "vdec/demux/rtp_unpack_test_util.h"
#include "venc/pack/pack_drivers.h"

namespace {

using Bytes = std::vector<uint8_t>;
using benchutil::Es;

constexpr size_t kFrameBuf = 2u << 20;  // a camera channel's frame assembly buffer

size_t PackedSize() { return Es().bytes + Es().bytes / 8 + (1u << 20); }

const Bytes& PsStream() {
  static Bytes s = [] {
    packtest::Out out(PackedSize());
    packtest::PsPacker ps(1280, 720, false);
    uint32_t pts = 0;
    for (size_t i = 0; i < Es().frames.size(); ++i, pts += packtest::kFrame45k) {
      ps.Video(out, Es().frames[i], pts, static_cast<uint32_t>(i));
    }
    return out.Bytes();
  }();
  return s;
}

// RTP packets behind the camera's short prefix 03 00 LL LL.
Bytes MakeRtpStream(uint32_t maxPacket) {
  packtest::Out out(PackedSize() + Es().bytes / 16);
  packtest::RtpPacker rtp(maxPacket, 1280, 720);
  const Bytes audio(320, 0xD5);
  uint32_t pts = 0;
  for (size_t i = 0; i < Es().frames.size(); ++i, pts += packtest::kFrame45k) {
    rtp.Video(out, Es().frames[i], pts, static_cast<uint32_t>(i), static_cast<uint32_t>(i % 25));
    rtp.Audio(out, audio, pts);
  }
  return demuxtest::CameraPrefixed(out.Bytes());
}

const Bytes& RtpStream(uint32_t maxPacket) {
  static Bytes small = MakeRtpStream(988), large = MakeRtpStream(7988);
  return maxPacket == 988 ? small : large;
}

// The stream an argument names: 0 the program stream, else RTP of that packet size.
const Bytes& StreamOf(int64_t arg) {
  return arg == 0 ? PsStream() : RtpStream(static_cast<uint32_t>(arg));
}

void Bytes_(benchmark::State& state, size_t n) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

// The same bytes copied in 64 KiB pieces into a frame assembly buffer, over and over,
// as the payloads reach the frame buffer: argument 0 the program stream, else the RTP
// stream of that packet size.
void BM_Memcpy(benchmark::State& state) {
  const Bytes& src = StreamOf(state.range(0));
  Bytes dst(kFrameBuf);
  for (auto _ : state) {
    for (size_t pos = 0; pos < src.size(); pos += 65536) {
      const size_t n = std::min<size_t>(65536, src.size() - pos);
      std::memcpy(dst.data() + pos % kFrameBuf, src.data() + pos, n);
    }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  Bytes_(state, src.size());
}
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(988)->Arg(7988)->Unit(benchmark::kMillisecond);

// Counts the payloads; with a frame buffer, gathers each frame there as the camera
// frame assembly does.
struct PsCounter {
  uint64_t bytes = 0;
  uint32_t frames = 0;
  Bytes frame;
  size_t used = 0;
  static int32_t Cb(const PsDemuxFrame* f, void* u) {
    auto* c = static_cast<PsCounter*>(u);
    c->bytes += f->len;
    c->frames += f->bPts;
    if (!c->frame.empty()) {
      if (f->bPts) c->used = 0;
      if (c->used + f->len <= c->frame.size()) {
        std::memcpy(c->frame.data() + c->used, f->payload, f->len);
        c->used += f->len;
      }
    }
    return 0;
  }
};

struct PsDemuxer {
  alignas(8) uint8_t mem[sizeof(PsDemuxState)];
  PsDemuxState* h = nullptr;
  PsCounter count;
  explicit PsDemuxer(size_t frameBuf = 0) {
    count.frame.resize(frameBuf);
    PsDemuxParam p{};
    p.callback = &PsCounter::Cb;
    p.user = &count;
    p.mem = mem;
    p.memSize = sizeof mem;
    PSDEMUX_Create(&p, &h);
  }
};

// The whole stream waiting in one ring: the demultiplexer's own cost (it reads the
// headers only; payloads stay in the ring). With argument 1 the callback gathers every
// frame into a 2 MiB frame buffer, as the camera frame assembly does.
void BM_PsDemuxInPlace(benchmark::State& state) {
  const Bytes& ps = PsStream();
  demuxtest::TestRing ring(static_cast<uint32_t>(ps.size() + 4), 65536);
  std::memcpy(ring.mem.data(), ps.data(), ps.size());
  PsDemuxer d(state.range(0) ? kFrameBuf : 0);
  for (auto _ : state) {
    ring.in.ringRead = 0;
    ring.in.ringWrite = static_cast<uint32_t>(ps.size());
    PSDEMUX_Reset(d.h);
    PSDEMUX_Process(&ring.in, d.h);
  }
  if (ring.in.ringRead != ps.size()) state.SkipWithError("stream not consumed");
  state.counters["frames"] = d.count.frames / static_cast<double>(state.iterations());
  Bytes_(state, ps.size());
}
BENCHMARK(BM_PsDemuxInPlace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A 1 MiB ring that the host fills in 64 KiB pieces, as the download thread sees it;
// only the demultiplexer's calls are timed.
void BM_PsDemuxRing(benchmark::State& state) {
  const Bytes& ps = PsStream();
  PsDemuxer d;
  for (auto _ : state) {
    demuxtest::TestRing ring(1u << 20, 65536);
    PSDEMUX_Reset(d.h);
    double secs = 0;
    for (size_t pos = 0; pos < ps.size();) {
      const size_t n = std::min<size_t>({65536, ps.size() - pos, ring.Free()});
      // The host's copy into the ring, by ranges.
      size_t first = std::min<size_t>(n, ring.in.ringSize - ring.in.ringWrite);
      std::memcpy(ring.mem.data() + ring.in.ringWrite, ps.data() + pos, first);
      std::memcpy(ring.mem.data(), ps.data() + pos + first, n - first);
      ring.in.ringWrite = static_cast<uint32_t>((ring.in.ringWrite + n) % ring.in.ringSize);
      pos += n;
      auto t0 = std::chrono::steady_clock::now();
      PSDEMUX_Process(&ring.in, d.h);
      secs += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.SetIterationTime(secs);
  }
  Bytes_(state, ps.size());
}
BENCHMARK(BM_PsDemuxRing)->UseManualTime()->Unit(benchmark::kMillisecond);

// The camera's RTP path: prefix search, fetch-ahead, RTPUnpack, which writes each
// packet's payload (with start codes) into the 11,264-byte output buffer, and the frame
// assembly, which appends that output to the frame buffer and starts over after a
// marked packet. Second argument 0: without the fetch-ahead, to show what it saves.
void BM_RtpUnpack(benchmark::State& state) {
  const Bytes& s = RtpStream(static_cast<uint32_t>(state.range(0)));
  demuxtest::TestRing ring(static_cast<uint32_t>(s.size() + 4), kRtpMaxPacketLen);
  std::memcpy(ring.mem.data(), s.data(), s.size());
  demuxtest::Unpacker u;
  Bytes frame(kFrameBuf);
  size_t frameUsed = 0;
  uint64_t packets = 0;
  auto take = [&](int32_t res) {
    const RtpPacket& pkt = u.pkt;
    if (res == kDemuxOk && !pkt.bPrivate) {
      if (frameUsed + pkt.outLen <= frame.size()) {
        std::memcpy(frame.data() + frameUsed, pkt.out, pkt.outLen);
        frameUsed += pkt.outLen;
      }
      if (pkt.marker) frameUsed = 0;
    }
    ++packets;
  };
  for (auto _ : state) {
    ring.in.ringRead = 0;
    ring.in.ringWrite = static_cast<uint32_t>(s.size());
    int32_t pending = -1;
    demuxtest::RunPackets(&ring.in, u, pending, take, state.range(1) != 0);
    benchmark::DoNotOptimize(frame.data());
  }
  if (ring.in.ringAvail > 16 || !u.log.lines.empty()) state.SkipWithError("stream not consumed");
  state.counters["packets"] = packets / static_cast<double>(state.iterations());
  Bytes_(state, s.size());
}
BENCHMARK(BM_RtpUnpack)
    ->Args({988, 1})
    ->Args({988, 0})
    ->Args({7988, 1})
    ->Args({7988, 0})
    ->Unit(benchmark::kMillisecond);

// ffmpeg reading the same program stream: the whole process, start-up included.
void BM_FfmpegPsCopy(benchmark::State& state) {
  const Bytes& ps = PsStream();
  const std::string file = Es().dir + "/x.ps";
  packtest::WriteFile(file, ps);
  benchutil::TimeFfmpeg(state, "-f mpeg -i " + file + " -c copy -f null -", ps.size());
}
BENCHMARK(BM_FfmpegPsCopy)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchutil::RunWithRatios(argc, argv,
                                  {{"BM_PsDemux", "BM_Memcpy/0", "BM_FfmpegPsCopy"},
                                   {"BM_RtpUnpack/988", "BM_Memcpy/988", ""},
                                   {"BM_RtpUnpack/7988", "BM_Memcpy/7988", ""}});
}
