// The audio codecs beside independent implementations in the same run:
// G.711 and G.726 against spandsp, G.722.1 decoding against libavcodec's siren
// decoder (same 16 kbit/s frames, the words' bytes swapped), the resampler's
// linear mode against libsamplerate's SRC_LINEAR, and the volume control
// against a plain scale-and-saturate loop. Throughput counts input samples or
// bytes.
#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <spandsp.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/codec/g711.h"
#include "audio/codec/g7221_dec.h"
#include "audio/codec/g7221_enc.h"
#include "audio/codec/g726_dec.h"
#include "audio/codec/resample.h"
#include "audio/codec/volume.h"

namespace {

// A file that cannot be opened gives an empty vector, not an error, so callers have to check for
// that.
std::vector<uint8_t> ReadFile(const std::string& rel) {
  std::ifstream f(std::string(DSP_SOURCE_DIR) + "/tests/data/" + rel, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

const std::vector<int16_t>& Speech16k() {
  // Loaded on the first call and shared by the benchmarks, which therefore must not change it.
  static const std::vector<int16_t> s = [] {
    const std::vector<uint8_t> b = ReadFile("g7221/speech_tts.pcm");
    std::vector<int16_t> v(b.size() / 2);
    std::memcpy(v.data(), b.data(), v.size() * 2);
    // Without the file the benchmarks still run, on a constant signal of 257 frames of 640
    // samples. Such figures are not comparable with those for speech.
    if (v.empty()) v.assign(164480, 1000);
    return v;
  }();
  return s;
}

struct Block {
  explicit Block(size_t n) : mem(n + 128) {}
  // Skips to the next 128-byte boundary: an address 16 past one skips 112 bytes. The outer
  // remainder turns a skip of 128 into 0 for an aligned address. The 128 spare bytes in the
  // constructor cover the largest skip, 127.
  void* base() { return mem.data() + (128 - reinterpret_cast<uintptr_t>(mem.data()) % 128) % 128; }
  std::vector<uint8_t> mem;
};

// G.711 ----------------------------------------------------------------------
void BM_G711Encode_Ours(benchmark::State& st) {
  const auto& pcm = Speech16k();
  std::vector<uint8_t> out(pcm.size());
  for (auto _ : st) {
    G711_Encode(static_cast<uint32_t>(st.range(0)), static_cast<uint32_t>(pcm.size()), pcm.data(), out.data());
    // Makes the result count as used, so the compiler cannot drop the work being timed.
    benchmark::DoNotOptimize(out.data());
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * pcm.size()));
}
void BM_G711Encode_Spandsp(benchmark::State& st) {
  const auto& pcm = Speech16k();
  std::vector<uint8_t> out(pcm.size());
  // Argument 1 means A-law here and 0 mu-law. The pair is comparable only while G711_Encode reads
  // its first argument the same way.
  const bool alaw = st.range(0) != 0;
  for (auto _ : st) {
    // One call per sample, while the benchmark above hands over the whole buffer at once.
    for (size_t i = 0; i < pcm.size(); ++i) out[i] = alaw ? linear_to_alaw(pcm[i]) : linear_to_ulaw(pcm[i]);
    benchmark::DoNotOptimize(out.data());
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * pcm.size()));
}
void BM_G711Decode_Ours(benchmark::State& st) {
  std::vector<uint8_t> codes(16000);
  // 37 is odd, so any 256 codes in a row contain each byte value once and the whole decoding range
  // is exercised. The spandsp benchmark builds the same codes.
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<uint8_t>(i * 37);
  std::vector<int16_t> out(codes.size());
  for (auto _ : st) {
    G711_Decode(static_cast<uint32_t>(st.range(0)), static_cast<uint32_t>(codes.size()), out.data(), codes.data());
    benchmark::DoNotOptimize(out.data());
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * codes.size()));
}
void BM_G711Decode_Spandsp(benchmark::State& st) {
  std::vector<uint8_t> codes(16000);
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<uint8_t>(i * 37);
  std::vector<int16_t> out(codes.size());
  const bool alaw = st.range(0) != 0;
  for (auto _ : st) {
    for (size_t i = 0; i < codes.size(); ++i) out[i] = alaw ? alaw_to_linear(codes[i]) : ulaw_to_linear(codes[i]);
    benchmark::DoNotOptimize(out.data());
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * codes.size()));
}
BENCHMARK(BM_G711Encode_Ours)->Arg(0)->Arg(1);
BENCHMARK(BM_G711Encode_Spandsp)->Arg(0)->Arg(1);
BENCHMARK(BM_G711Decode_Ours)->Arg(0)->Arg(1);
BENCHMARK(BM_G711Decode_Spandsp)->Arg(0)->Arg(1);

// G.726 ----------------------------------------------------------------------
void BM_G726Decode_Ours(benchmark::State& st) {
  const std::vector<uint8_t> code = ReadFile("g726/speech8k_tts.32000.g726");
  // Holds the decoder's state, so it has to stay alive as long as the handle is used.
  Block block(kG726DecMemSize);
  CodecMemTab m{block.base(), kG726DecMemSize, 128};
  G726DecParam p{32000, 320};
  void* h = nullptr;
  if (ZEV_G726DEC_Create(&p, &m, &h) != kLibOk || code.empty()) return st.SkipWithError("no decoder");
  std::vector<int16_t> out(320);
  for (auto _ : st) {
    // At 32 kbit/s a sample takes 4 bits, so 160 bytes fill the 320 output samples. A shorter rest
    // at the end is not decoded. The decoder is not reset between passes and simply carries on.
    for (size_t pos = 0; pos + 160 <= code.size(); pos += 160) {
      G726DecIo io{};
      io.in = code.data() + pos;
      io.out = out.data();
      io.inLen = 160;
      ZEV_G726DEC_Decode(h, &io);
      benchmark::DoNotOptimize(out.data());
    }
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * code.size() * 2));
}
void BM_G726Decode_Spandsp(benchmark::State& st) {
  const std::vector<uint8_t> code = ReadFile("g726/speech8k_tts.32000.g726");
  // The packing must match the file, or the same bytes would be split into different codes. The
  // null first argument makes spandsp allocate the state, which g726_free releases below.
  g726_state_t* s = g726_init(nullptr, 32000, G726_ENCODING_LINEAR, G726_PACKING_LEFT);
  std::vector<int16_t> out(320);
  for (auto _ : st) {
    for (size_t pos = 0; pos + 160 <= code.size(); pos += 160) {
      g726_decode(s, out.data(), code.data() + pos, 160);
      benchmark::DoNotOptimize(out.data());
    }
  }
  g726_free(s);
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * code.size() * 2));
}
BENCHMARK(BM_G726Decode_Ours);
BENCHMARK(BM_G726Decode_Spandsp);

// G.722.1 --------------------------------------------------------------------
const std::vector<uint8_t>& Stream16k() {
  static const std::vector<uint8_t> s = ReadFile("g7221/speech_tts.16000.bit");
  return s;
}

void BM_G7221Decode_Ours(benchmark::State& st) {
  const auto& code = Stream16k();
  Block block(kG722DecMemSize);
  CodecMemTab m{block.base(), kG722DecMemSize, 128};
  G722DecParam p{16000};
  void* h = nullptr;
  if (ZEV_G722DEC_Create(&p, &m, &h) != kLibOk || code.empty()) return st.SkipWithError("no decoder");
  std::vector<int16_t> out(640);
  for (auto _ : st) {
    // 80 bytes at 16 kbit/s are 40 ms, which is 640 samples at 16 kHz. The siren benchmark takes
    // 40 bytes and 320 samples at a time, so both count the same number of samples per byte.
    for (size_t pos = 0; pos + 80 <= code.size(); pos += 80) {
      G722DecIo io{code.data() + pos, out.data(), 80, 0, 0};
      ZEV_G722DEC_Decode(h, &io);
      benchmark::DoNotOptimize(out.data());
    }
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * (code.size() / 80) * 640));
}

void BM_G7221Decode_LibavSiren(benchmark::State& st) {
  // A copy, because the byte swap below would otherwise change the stream that the other decoder
  // reads.
  std::vector<uint8_t> code = Stream16k();
  for (size_t i = 0; i + 1 < code.size(); i += 2) std::swap(code[i], code[i + 1]);
  const AVCodec* c = avcodec_find_decoder(AV_CODEC_ID_SIREN);
  // A libavcodec built without this decoder skips the comparison and leaves the other benchmarks
  // running.
  if (!c) return st.SkipWithError("no siren decoder");
  AVCodecContext* ctx = avcodec_alloc_context3(c);
  ctx->sample_rate = 16000;
  ctx->ch_layout = AV_CHANNEL_LAYOUT_MONO;
  ctx->bit_rate = 16000;
  if (avcodec_open2(ctx, c, nullptr) < 0) return st.SkipWithError("siren open failed");
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int64_t samples = 0;
  for (auto _ : st) {
    for (size_t pos = 0; pos + 40 <= code.size(); pos += 40) {
      // A new packet buffer is made for each frame inside the timed loop, so its cost is part of
      // the siren figure.
      av_new_packet(pkt, 40);
      std::memcpy(pkt->data, code.data() + pos, 40);
      avcodec_send_packet(ctx, pkt);
      // The decoder holds its own reference to what it still needs, so the packet can be released
      // and reused before the frames are fetched.
      av_packet_unref(pkt);
      while (avcodec_receive_frame(ctx, frame) == 0) samples += frame->nb_samples;
    }
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  // A decoder that refused every packet would look very fast; counting the samples it delivered
  // exposes that.
  if (samples == 0) st.SkipWithError("siren produced nothing");
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * (code.size() / 40) * 320));
}

// No libavcodec encoder exists for this codec: the encoder is reported on its own.
void BM_G7221Encode_Ours(benchmark::State& st) {
  const auto& pcm = Speech16k();
  Block block(kG722EncMemSize);
  CodecMemTab m{block.base(), kG722EncMemSize, 128};
  G722EncParam p{16000, 1, 16000};
  void* h = nullptr;
  if (ZEV_G722ENC_Create(&p, &m, &h) != kLibOk) return st.SkipWithError("no encoder");
  std::vector<uint8_t> out(80);
  for (auto _ : st) {
    // 640 samples are 40 ms, which fill the 80 output bytes at 16 kbit/s.
    for (size_t pos = 0; pos + 640 <= pcm.size(); pos += 640) {
      G722EncIo io{pcm.data() + pos, out.data(), 0};
      ZEV_G722ENC_Encode(h, &io);
      benchmark::DoNotOptimize(out.data());
    }
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * (pcm.size() / 640) * 640));
}
BENCHMARK(BM_G7221Decode_Ours);
BENCHMARK(BM_G7221Decode_LibavSiren);
BENCHMARK(BM_G7221Encode_Ours);

// Resampler, 8 -> 16 kHz in 320-sample frames ----------------------------------
void BM_Resample8to16_Ours(benchmark::State& st) {
  const auto& pcm = Speech16k();
  ResampleParam p{static_cast<uint32_t>(st.range(0)), 320, 8000, 16000, 0, 0};
  CodecMemTab m{};
  // The size depends on the parameters, so it is asked for before the block is made; the base is
  // filled in afterwards.
  ZEV_Resample_GetMemSize(&p, &m);
  Block block(m.size);
  m.base = block.base();
  void* h = nullptr;
  if (ZEV_Resample_Creat(&p, &m, &h) != 0) return st.SkipWithError("no resampler");
  // outFrameBytes is read only after both calls have been given p, which started without a useful
  // value for it.
  std::vector<int16_t> out(p.outFrameBytes / 2);
  for (auto _ : st) {
    // The 16 kHz speech is passed off as 8 kHz input. That changes how it would sound but not the
    // number of samples processed.
    for (size_t pos = 0; pos + 320 <= pcm.size(); pos += 320) {
      ResampleIo io{pcm.data() + pos, out.data(), 0};
      ZEV_Resample_Process(h, &io);
      benchmark::DoNotOptimize(out.data());
    }
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * (pcm.size() / 320) * 320));
}
void BM_Resample8to16_SrcLinear(benchmark::State& st) {
  const auto& pcm = Speech16k();
  int err = 0;
  SRC_STATE* s = src_new(SRC_LINEAR, 1, &err);
  // Doubling 320 samples gives 640; 700 leaves some slack should a call return a few more.
  std::vector<float> in(320), out(700);
  std::vector<int16_t> out16(700);
  for (auto _ : st) {
    for (size_t pos = 0; pos + 320 <= pcm.size(); pos += 320) {
      // libsamplerate works on floats, so the conversions in both directions are timed along with
      // the resampling.
      src_short_to_float_array(pcm.data() + pos, in.data(), 320);
      SRC_DATA d{};
      d.data_in = in.data();
      d.data_out = out.data();
      d.input_frames = 320;
      d.output_frames = 700;
      d.src_ratio = 2.0;
      src_process(s, &d);
      // Converts as many samples as the call really produced, which need not be exactly 640.
      src_float_to_short_array(out.data(), out16.data(), static_cast<int>(d.output_frames_gen));
      benchmark::DoNotOptimize(out16.data());
    }
  }
  src_delete(s);
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * (pcm.size() / 320) * 320));
}
// One run for each of the modes 0 to 4, both ends included.
BENCHMARK(BM_Resample8to16_Ours)->DenseRange(0, 4);
BENCHMARK(BM_Resample8to16_SrcLinear);

// Volume, 1,024-sample frames ------------------------------------------------
void BM_Volume_Ours(benchmark::State& st) {
  const auto& pcm = Speech16k();
  Block block(kVolumeMemSize);
  // The input stays null because creation does not read it; the loop sets it for each frame.
  VolumeParam p{1, 16000, 1024, 16, {}, nullptr};
  MemTab m{kVolumeMemSize, 128, block.base()};
  void* h = nullptr;
  if (ZEVVA_Create(&p, &m, &h) != kLibOk) return st.SkipWithError("no volume");
  const uint32_t rec[2] = {1, 70};
  // Sets the target to 251 hundredths. The gain climbs from 100 by 3 per block, so about the first
  // six frames include the ramp and later ones run at a settled gain.
  ZEVVA_SetCongfig(h, kVolumeKeyVolume, rec, sizeof rec);
  std::vector<int16_t> out(1024);
  for (auto _ : st) {
    for (size_t pos = 0; pos + 1024 <= pcm.size(); pos += 1024) {
      p.input = pcm.data() + pos;
      // 2,048 bytes hold the 1,024 samples, which are processed as eight blocks of 128.
      ZEVVA_Process(h, &p, 0, 0, out.data(), 2048);
      benchmark::DoNotOptimize(out.data());
    }
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * (pcm.size() / 1024) * 1024));
}
void BM_Volume_ScaleSaturate(benchmark::State& st) {
  const auto& pcm = Speech16k();
  std::vector<int16_t> out(1024);
  // The table's gain for volume 70, so both benchmarks scale by nearly the same amount. This loop
  // has no ramp and no peak search, and their cost is what the comparison shows.
  const int32_t gain = 251;
  for (auto _ : st) {
    for (size_t pos = 0; pos + 1024 <= pcm.size(); pos += 1024) {
      for (size_t i = 0; i < 1024; ++i)
        out[i] = static_cast<int16_t>(std::clamp(pcm[pos + i] * gain / 100, -32768, 32767));
      benchmark::DoNotOptimize(out.data());
    }
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * (pcm.size() / 1024) * 1024));
}
BENCHMARK(BM_Volume_Ours);
BENCHMARK(BM_Volume_ScaleSaturate);

}  // namespace

BENCHMARK_MAIN();
