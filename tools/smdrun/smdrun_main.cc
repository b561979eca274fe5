// smdrun: runs the motion detector over a rendered scene or raw grey frames and writes
// what it reports: one JSON line a frame, "VIGH" search-index blocks, an index stream
// and, on request, PNG frames with the targets and rules drawn; then runs the search
// matcher over the blocks and the index and prints the hit times.
//
//   smdrun [--scene NAME | --raw FILE] [--size WxH] [--frames N] [--config FILE]
//          [--out DIR] [--png-every N]
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "algo/search/ivs_search.h"
#include "algo/smd/smd.h"
#include "core/wire/le.h"
#include "tests/scene/scene.h"
#include "tools/smdrun/smdrun_config.h"

namespace {

// Defaults for a run without arguments. A non-empty raw takes the place of scene, and png_every 0
// means no pictures.
struct Options {
  std::string scene = "walk_lr", raw, config, out = "smdrun_out";
  int w = 160, h = 120;
  uint32_t frames = 320;
  uint32_t png_every = 0;
};

int Usage() {
  std::fprintf(stderr,
               "usage: smdrun [--scene NAME | --raw FILE] [--size WxH] [--frames N]\n"
               "              [--config FILE] [--out DIR] [--png-every N]\n");
  return 2;
}

bool ParseArgs(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Each option is a name followed by its value, so a name in last place is refused, known or
    // not.
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    if (a == "--scene") o->scene = v;
    else if (a == "--raw") o->raw = v;
    else if (a == "--config") o->config = v;
    else if (a == "--out") o->out = v;
    else if (a == "--frames") o->frames = static_cast<uint32_t>(std::stoul(v));
    else if (a == "--png-every") o->png_every = static_cast<uint32_t>(std::stoul(v));
    else if (a == "--size") {
      if (std::sscanf(v, "%dx%d", &o->w, &o->h) != 2) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Frame 1601 is 64040 ms after the start: 12:01:04, with the remaining 40 ms in the field named
// zero.
SysTime TimeOf(uint32_t n) {
  const uint32_t ms = n * 40;  // 2014-06-05 12:00:00 plus 40 ms a frame
  SysTime t{2014, 6, 4, 5, 12, 0, 0, 0};
  t.hour = static_cast<uint16_t>(12 + ms / 3600000);
  t.minute = static_cast<uint16_t>(ms / 60000 % 60);
  t.second = static_cast<uint16_t>(ms / 1000 % 60);
  t.zero = static_cast<uint16_t>(ms % 1000);
  return t;
}

// 2014-06-05 12:00:00 UTC in Unix seconds, the instant TimeOf gives frame 0. The two must change
// together, or block times drift from picture times.
constexpr uint32_t kStartSec = 1401969600;

// Pixels row by row, three bytes each, red first; px must hold 3 * w * h bytes.
struct Rgb {
  int w, h;
  std::vector<uint8_t> px;
  void Set(int x, int y, uint32_t c) {
    // Points off the image are dropped, so Line and Box need no clipping of their own.
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &px[3 * (static_cast<size_t>(y) * w + x)];
    p[0] = static_cast<uint8_t>(c >> 16);
    p[1] = static_cast<uint8_t>(c >> 8);
    p[2] = static_cast<uint8_t>(c);
  }
  // Bresenham's line, both ends included. dy is kept negative so that one error term steers both
  // axes: from (0,0) to (2,1) err starts at 1, and the pixels set are (0,0), (1,1) and (2,1).
  void Line(int x0, int y0, int x1, int y1, uint32_t c) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    for (int err = dx + dy;;) {
      Set(x0, y0, c);
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x0 += sx; }
      if (e2 <= dx) { err += dx; y0 += sy; }
    }
  }
  // Turns fractions of the picture into pixels: x 0.25 and width 0.5 on a picture 160 wide give
  // columns 40 to 120.
  void Box(const IvsBox& b, uint32_t c) {
    const int l = static_cast<int>(b.x * w), t = static_cast<int>(b.y * h);
    const int r = static_cast<int>((b.x + b.width) * w), bt = static_cast<int>((b.y + b.height) * h);
    Line(l, t, r, t, c);
    Line(r, t, r, bt, c);
    Line(r, bt, l, bt, c);
    Line(l, bt, l, t, c);
  }
};

bool WritePng(const std::string& path, const Rgb& img) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back to this setjmp, so a failure in any later png call
  // ends in this branch, which frees the structs and closes the file.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(img.w), static_cast<png_uint_32>(img.h), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < img.h; ++y)
    png_write_row(png, const_cast<png_bytep>(&img.px[3 * static_cast<size_t>(y) * img.w]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

Rgb Draw(const uint8_t* grey, int w, int h, const SmdRuleList& rules, const SmdResult& res) {
  Rgb img{w, h, std::vector<uint8_t>(3 * static_cast<size_t>(w) * h)};
  // Equal red, green and blue keep the picture grey, so the coloured lines stand out. Rules are
  // drawn next and targets last, on top.
  for (int i = 0; i < w * h; ++i) img.px[3 * i] = img.px[3 * i + 1] = img.px[3 * i + 2] = grey[i];
  for (const IvsRule& r : rules.rule) {
    if (r.enable != 1) continue;
    // The second condition skips a rule whose vertex count exceeds the array, before any vertex is
    // read.
    for (int k = 0; k < r.vertex_num && r.vertex_num <= kIvsMaxVertices; ++k) {
      const IvsPoint& a = r.vertex[k];
      // The modulo closes the shape: with four vertices, edge 3 runs from vertex 3 back to vertex
      // 0.
      const IvsPoint& b = r.vertex[(k + 1) % r.vertex_num];
      // With two vertices the closing edge would only draw the same segment again.
      if (r.vertex_num == 2 && k == 1) break;
      img.Line(static_cast<int>(a.x * w), static_cast<int>(a.y * h), static_cast<int>(b.x * w),
               static_cast<int>(b.y * h), 0xFFFF00);
    }
  }
  // Red marks a target with any alarm bit set, green the others.
  for (int k = 0; k < res.target_num; ++k)
    img.Box(res.target[k].box, res.target[k].alarm_bits ? 0xFF0000 : 0x00FF00);
  return img;
}

std::string Hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    // High half first: 0x4f becomes "4f".
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

// One JSON object without a newline, which the caller adds. The alarm and track members appear
// only when there is an alarm or a non-null block; the block's byte length is read from its own
// 16-bit field at offset 4.
std::string FrameJson(uint32_t n, const SmdResult& res, const uint8_t* block) {
  std::ostringstream j;
  j << "{\"frame\":" << n << ",\"targets\":[";
  for (int k = 0; k < res.target_num; ++k) {
    const SmdTarget& t = res.target[k];
    // The int cast prints a number even for a byte type, which a stream would write as a
    // character.
    j << (k ? "," : "") << "{\"id\":" << t.id << ",\"alarm_bits\":" << int(t.alarm_bits)
      << ",\"box\":[" << t.box.x << "," << t.box.y << "," << t.box.width << "," << t.box.height << "]}";
  }
  j << "],\"attention\":" << int(res.attention);
  if (res.alarm)
    j << ",\"alarm\":{\"rule\":" << int(res.rule_id) << ",\"event\":" << res.event_type
      << ",\"target\":" << res.target_id << "}";
  if (block)
    j << ",\"track\":{\"start\":" << res.track_start_sec << ",\"ms\":" << res.track_start_ms
      << ",\"block\":\"" << Hex(block, wire::RdLe16(block + 4)) << "\"}";
  j << "}";
  return j.str();
}

// The matcher's callback is a plain function and can't capture, so hits collect here as (seconds,
// milliseconds) pairs; hit[] holds them the other way round. The search lambda clears the list
// before each run.
std::vector<std::pair<uint32_t, uint32_t>> g_hits;
void OnHit(const uint32_t* hit, uint32_t, uint32_t) { g_hits.push_back({hit[1], hit[0]}); }

// The first eight rules with IDs 1..8, as the search matcher takes them.
IvsSearchRuleList SearchRules(const SmdRuleList& rules) {
  IvsSearchRuleList l{};
  // Counts the rules kept, so a skipped one leaves no gap: enabled IDs 1, 9 and 3 fill slots 0 and
  // 1, and rule_num is 2.
  int n = 0;
  for (const IvsRule& r : rules.rule)
    if (r.enable == 1 && r.ID >= 1 && r.ID <= 8 && n < kIvsSearchRules) l.rule[n++] = r;
  l.rule_num = static_cast<uint32_t>(n);
  return l;
}

}  // namespace

// Returns 2 when the arguments, configuration, scene or picture size are refused, 1 when the
// detector fails on a frame, and 0 after a full run.
int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, &o)) return Usage();
  SmdRunConfig cfg;
  if (!o.config.empty()) {
    std::ifstream f(o.config);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string err;
    if (!f || !ParseSmdRunConfig(ss.str(), &cfg, &err)) {
      std::fprintf(stderr, "smdrun: %s: %s\n", o.config.c_str(), f ? err.c_str() : "cannot read");
      return 2;
    }
  }
  // Stays null for raw input; the frame loop uses that to choose between rendering and reading.
  const Scene* scene = o.raw.empty() ? SceneFind(o.scene) : nullptr;
  std::ifstream raw;
  if (o.raw.empty() && !scene) {
    std::fprintf(stderr, "smdrun: no scene %s\n", o.scene.c_str());
    return 2;
  }
  if (!o.raw.empty()) raw.open(o.raw, std::ios::binary);
  SmdPicture pic{};
  pic.image_width = static_cast<uint16_t>(o.w);
  pic.image_height = static_cast<uint16_t>(o.h);
  uint32_t size = 0;
  // Comes before the create call because it gives the size of the memory the detector is handed,
  // and it also turns down picture sizes.
  if (ZEVSMD_GetMemSize(&pic, &size) != kSmdOk) {
    std::fprintf(stderr, "smdrun: size %dx%d not accepted\n", o.w, o.h);
    return 2;
  }
  // chroma is half the size of grey, as in 4:2:0 pictures, and 128 is the neutral value, so the
  // detector sees no colour. mem backs the detector through tab and has to outlive smd.
  std::vector<uint8_t> mem(size), grey(static_cast<size_t>(o.w) * o.h), chroma(grey.size() / 2, 128);
  MemTab tab{size, 128, mem.data()};
  SmdHandle* smd = nullptr;
  ZEVSMD_Create(&pic, &tab, &smd);
  // A refused parameter is reported and the run goes on, as with refused rules and shields below.
  for (SmdParam p : cfg.params)
    if (ZEVSMD_SetConfig(smd, SMD_KEY_PARAM, &p, sizeof p) != kSmdOk)
      std::fprintf(stderr, "smdrun: parameter 0x%x = %d refused\n", p.id, p.value);
  // The detector gets a copy; drawing and the search read cfg.rules.
  SmdRuleList rules = cfg.rules;
  if (const LibResult rc = ZEVSMD_SetConfig(smd, SMD_KEY_SET_RULES, &rules, sizeof rules); rc != kSmdOk)
    std::fprintf(stderr, "smdrun: rules refused (0x%x)\n", rc);
  if (cfg.shields.count)
    if (const LibResult rc = ZEVSMD_SetConfig(smd, SMD_KEY_SET_SHIELD, &cfg.shields, sizeof cfg.shields); rc != kSmdOk)
      std::fprintf(stderr, "smdrun: shield regions refused (0x%x)\n", rc);

  std::filesystem::create_directories(o.out);
  std::ofstream json(o.out + "/frames.jsonl");
  std::vector<uint8_t> bmem(kIvsBuilderMemSize), index(1 << 20);
  IvsSearchHandle* builder = nullptr;
  IVSSEARCH_Create(&builder, 1, bmem.data(), static_cast<uint32_t>(bmem.size()));
  IVSSEARCH_InitIndexBuf(builder, index.data(), static_cast<uint32_t>(index.size()));
  std::vector<std::vector<uint8_t>> vighs;
  std::vector<uint8_t> vigh;
  uint32_t alarms = 0, frames = 0;
  SmdResult res{};
  int32_t frame_time = 40;
  for (uint32_t n = 0; n < o.frames; ++n) {
    if (scene) {
      // Raw frames are w * h grey bytes with no header. A short last frame fails the read and ends
      // the loop, so it is not processed.
      SceneRenderGrey(*scene, n, o.w, o.h, grey.data());
    } else if (!raw.read(reinterpret_cast<char*>(grey.data()), static_cast<std::streamsize>(grey.size()))) {
      break;
    }
    pic.time = TimeOf(n);
    pic.plane[0] = grey.data();
    pic.plane[1] = chroma.data();
    // Cleared for each frame so that no target or alarm of the last one can show up again.
    std::memset(&res, 0, sizeof res);
    if (ZEVSMD_Process(smd, &pic, &frame_time, 0, &res, sizeof res) != kSmdOk) return 1;
    // Counts processed frames, which may be fewer than o.frames for a raw file; the closing index
    // time depends on it.
    ++frames;
    alarms += res.alarm;
    const uint8_t* block = SmdTrackBlockOf(smd, &res);
    json << FrameJson(n, res, block) << "\n";
    if (block) {
      // The first track block of a period reserves 24 header bytes, filled in when the period
      // closes.
      if (vigh.empty()) vigh.assign(24, 0);
      vigh.insert(vigh.end(), block, block + wire::RdLe16(block + 4));
    }
    // A search-index block every two seconds, as the service sends them.
    if (!vigh.empty() && (n % 50 == 49 || n + 1 == o.frames)) {
      while (vigh.size() % 4) vigh.push_back(0);
      // The length at offset 8 covers header and padding, so it is written after the padding loop.
      // The time at 12 and 16 is the end of the current frame: n = 49 gives start + 2 s and 0 ms,
      // n = 319 gives start + 12 s and 800 ms.
      std::memcpy(vigh.data(), "VIGH", 4);
      wire::WrLe32(&vigh[4], 1);
      wire::WrLe32(&vigh[8], static_cast<uint32_t>(vigh.size()));
      wire::WrLe32(&vigh[12], kStartSec + (n + 1) * 40 / 1000);
      wire::WrLe16(&vigh[16], static_cast<uint16_t>((n + 1) * 40 % 1000));
      vighs.push_back(vigh);
      // An empty vigh means no open block, so a period without tracks produces no file.
      vigh.clear();
    }
    IvsIndexInput in{};
    // Index times count from the start of the run, unlike the clock time in pic.time.
    in.time_ms = n * 40;
    for (int k = 0; k < res.target_num; ++k) {
      const SmdTarget& t = res.target[k];
      in.targets.target[in.targets.count++] = {t.id, 3, {}, t.box.x, t.box.y, t.box.width, t.box.height};
    }
    IVSSEARCH_InputData(builder, &in, sizeof in);
    // The zero test comes first, as it keeps the modulo from dividing by zero.
    if (o.png_every && n % o.png_every == 0) {
      char name[64];
      std::snprintf(name, sizeof name, "/frame_%05u.png", n);
      WritePng(o.out + name, Draw(grey.data(), o.w, o.h, cfg.rules, res));
    }
  }
  // Closes the period one frame step after the last input, at 12800 ms for 320 frames, before the
  // index is fetched.
  IvsIndexInput end{};
  end.time_ms = frames * 40;
  end.period_end = 1;
  IVSSEARCH_InputData(builder, &end, sizeof end);
  uint8_t* ibuf = nullptr;
  uint32_t ilen = 0;
  IVSSEARCH_GetInfo(builder, &ibuf, &ilen);
  std::ofstream(o.out + "/index.bin", std::ios::binary).write(reinterpret_cast<const char*>(ibuf), ilen);
  for (size_t i = 0; i < vighs.size(); ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/block_%04zu.vigh", i);
    std::ofstream(o.out + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(vighs[i].data()), static_cast<std::streamsize>(vighs[i].size()));
  }

  // The matcher over both outputs, with the same rules.
  const IvsSearchRuleList srules = SearchRules(cfg.rules);
  // One buffer serves all matchers: each search call creates its own over it and is done before
  // the next starts.
  std::vector<uint8_t> mmem(kIvsMatcherMemSize);
  std::ofstream hits(o.out + "/hits.jsonl");
  // Runs a fresh matcher over one buffer. The callback and rules are set before the data goes in,
  // and the hits are read as soon as the input call returns.
  auto search = [&](const char* what, const uint8_t* data, uint32_t len, uint32_t window) {
    IvsSearchHandle* m = nullptr;
    IVSSEARCH_Create(&m, 2, mmem.data(), static_cast<uint32_t>(mmem.size()));
    IVSSEARCH_SetTimeCallback(m, 1, OnHit, 0);
    IVSSEARCH_SetConfig(m, IVS_KEY_RULES, &srules, sizeof srules);
    g_hits.clear();
    IvsSearchInput in{data, 0, kStartSec, window};
    IVSSEARCH_InputData(m, &in, len);
    for (auto [s, ms] : g_hits) {
      // Seconds are printed as signed, so a value with the top bit set comes out negative.
      hits << "{\"source\":\"" << what << "\",\"s\":" << static_cast<int32_t>(s) << ",\"ms\":" << ms << "}\n";
      std::printf("hit %s %d s %u ms\n", what, static_cast<int32_t>(s), ms);
    }
  };
  // The index is searched as a whole, then each block alone, so no matcher carries anything from
  // one block to the next.
  search("index", ibuf, ilen, 0xFFFFFFFF);
  for (const auto& v : vighs) search("vigh", v.data(), static_cast<uint32_t>(v.size()), 0);
  std::printf("smdrun: frames=%u alarms=%u blocks=%zu index=%u\n", frames, alarms, vighs.size(), ilen);
  return 0;
}
