/*
 * Checks and runs the gui, cursor and screenshot steps of a script, and takes timed screenshots.
 * CheckDisplayStep validates the words; the run functions index and convert them without testing
 * again, so it has to come first. GUI pixels and cursor fields go straight into shared memory
 * found through the chip's DspInitPara, while a screenshot is requested by a line in a file and
 * then awaited as a PNG on disk. Finished shots collect in one locked list, from which
 * ScreenshotsJson builds its array.
 */
#include "host/display_steps.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/dsp_init_para.h"
#include "host/cmd_script.h"
#include "platform/physmem.h"

namespace {

struct ShotEntry {
  std::string file;
  uint32_t disp, width, height;
  uint64_t ms;
};

// The lock guards both maps; `next` holds the number for a chip's next unnamed screenshot.
struct ShotList {
  std::mutex lock;
  std::map<uint32_t, std::vector<ShotEntry>> byChip;
  std::map<uint32_t, uint32_t> next;
};

ShotList& Shots() {
  // Created on first use and never freed, so the list stays valid while static objects are
  // destroyed at exit.
  static ShotList* s = new ShotList;
  return *s;
}

// Zero point of ShotEntry::ms, taken during static initialization.
const auto kStart = std::chrono::steady_clock::now();
constexpr int kShotWaitMs = 10000;

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string t; in >> t;) w.push_back(t);
  return w;
}

// Base 0 takes decimal, 0x hex and octal with a leading 0, so "010" is 8. When the text is refused
// *v keeps its value.
bool Num(const std::string& s, uint32_t* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  const unsigned long n = std::strtoul(s.c_str(), &end, 0);
  if (*end != '\0' || n > 0xFFFFFFFFul) return false;
  *v = static_cast<uint32_t>(n);
  return true;
}

// Null when the chip's region is not found or is smaller than the struct.
DspInitPara* ChipDip(uint32_t chipId) {
  char name[plat::kPhysNameLen];
  DspInitParaRegionName(static_cast<int32_t>(chipId), name, sizeof(name));
  plat::PhysRegion reg{};
  if (!plat::PhysFind(name, &reg) || reg.size < sizeof(DspInitPara)) return nullptr;
  return static_cast<DspInitPara*>(plat::PhysToVirt(reg.base, sizeof(DspInitPara)));
}

// The acquire load keeps later reads from moving ahead of the flag, so they see what was written
// before a release store that set it.
bool IsDspReadyFlag(const DspInitPara& dip) { return __atomic_load_n(&dip.readyFlag, __ATOMIC_ACQUIRE) != 0; }

// Logs and counts the error, and returns false so that a step can end with its result.
bool Fail(const HostCtx& ctx, const RunChip& chip, const ScriptStep& s, const std::string& why) {
  const std::string text = "script line " + std::to_string(s.line) + ": " + why;
  ctx.log->Printf("chip %u: %s", chip.id, text.c_str());
  ctx.stats->AddError(chip.id, text);
  return false;
}

bool GuiStep(const HostCtx& ctx, const RunChip& chip, const ScriptStep& s, const std::vector<std::string>& w,
             DspInitPara* dip) {
  uint32_t disp = 0, x = 0, y = 0;
  Num(w[1], &disp);
  if (w.size() >= 5) Num(w[3], &x), Num(w[4], &y);
  const MenuSurface& ms = dip->menuSurface[GuiSurfaceOfDisp(*dip, disp)];
  if (ms.virtAddr == 0 || ms.width == 0) return Fail(ctx, chip, s, "the display's GUI surface is not allocated");
  // The stride counts pixels, and ARGB1555 takes two bytes for each, hence the factor 2.
  auto* px = static_cast<uint8_t*>(plat::PhysToVirt(ms.phyAddr, ms.stride * ms.height * 2));
  if (!px) return Fail(ctx, chip, s, "the GUI surface lies outside the shared memory");
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, w[2].c_str())) return Fail(ctx, chip, s, "cannot read " + w[2]);
  // Must be set before PNG_IMAGE_SIZE, which depends on it; libpng then converts the picture to
  // four bytes a pixel whatever format the file has.
  img.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr)) return Fail(ctx, chip, s, "bad PNG " + w[2]);
  // Pixels beyond the right or bottom edge are dropped. The sums are 64-bit because a large X or Y
  // could wrap in 32 bits and land back inside the surface.
  for (uint32_t r = 0; r < img.height && uint64_t{y} + r < ms.height; ++r)
    for (uint32_t c = 0; c < img.width && uint64_t{x} + c < ms.width; ++c) {
      const uint16_t v = RgbaToArgb1555(&rgba[(uint64_t{r} * img.width + c) * 4]);
      std::memcpy(px + ((uint64_t{y} + r) * ms.stride + x + c) * 2, &v, 2);
    }
  ctx.log->Printf("chip %u: gui %s into display %u at %u,%u (%ux%u)", chip.id, w[2].c_str(), disp, x, y, img.width,
                  img.height);
  return true;
}

bool ShotStep(const HostCtx& ctx, const RunChip& chip, const ScriptStep& s, const std::vector<std::string>& w,
              const DspInitPara& dip) {
  uint32_t disp = 0;
  std::string name;
  for (size_t i = 1; i < w.size(); ++i) {
    if (w[i].rfind("disp=", 0) == 0) Num(w[i].substr(5), &disp);
    if (w[i].rfind("name=", 0) == 0) name = w[i].substr(5);
  }
  ShotList& sl = Shots();
  {
    std::lock_guard<std::mutex> g(sl.lock);
    // The number counts per chip, not per display: disp0_0 may be followed by disp2_1.
    if (name.empty()) name = "disp" + std::to_string(disp) + "_" + std::to_string(sl.next[chip.id]++);
  }
  const std::string dir = ctx.outDir + "/chip" + std::to_string(chip.id) + "/screens";
  // mkdir creates one level at a time, so the chip folder comes first. The results are ignored
  // because the folders may already exist.
  mkdir((ctx.outDir + "/chip" + std::to_string(chip.id)).c_str(), 0755);
  mkdir(dir.c_str(), 0755);
  const std::string path = dir + "/" + name + ".png";
  // Without this, an older picture of the same name would end the wait below at once.
  std::remove(path.c_str());
  const char* run = std::getenv("DSPMEDIA_RUN");
  const std::string req = std::string(run ? run : ".") + "/chip" + std::to_string(chip.id) + ".screen.req";
  const std::string line = "dev=" + std::to_string(VoDevOfDisp(dip, disp)) + " path=" + path + "\n";
  // Append mode keeps request lines that are already in the file.
  FILE* f = std::fopen(req.c_str(), "a");
  const bool written = f && std::fwrite(line.data(), 1, line.size(), f) == line.size();
  if (f) std::fclose(f);
  if (!written) return Fail(ctx, chip, s, "cannot write " + req);
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  // At 20 ms a turn this makes 500 tries, about ten seconds.
  for (int waited = 0; waited < kShotWaitMs; waited += 20) {
    // The shot counts as arrived once libpng can read its header, which also gives the size for
    // the list; no pixels are decoded.
    if (access(path.c_str(), R_OK) == 0 && png_image_begin_read_from_file(&img, path.c_str())) {
      png_image_free(&img);
      const uint64_t ms = static_cast<uint64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kStart).count());
      // Locked only now, so that the wait does not hold up other users of the list.
      std::lock_guard<std::mutex> g(sl.lock);
      sl.byChip[chip.id].push_back({"chip" + std::to_string(chip.id) + "/screens/" + name + ".png", disp, img.width,
                                    img.height, ms});
      ctx.log->Printf("chip %u: screenshot of display %u: %s (%ux%u)", chip.id, disp, path.c_str(), img.width,
                      img.height);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return Fail(ctx, chip, s, "no screenshot of display " + std::to_string(disp) + " came");
}

}  // namespace

bool IsDisplayStep(const std::string& word) { return word == "gui" || word == "cursor" || word == "screenshot"; }

// The first word must already have passed IsDisplayStep: whatever is not gui or cursor is checked
// as a screenshot.
std::string CheckDisplayStep(const std::vector<std::string>& w) {
  uint32_t v = 0;
  if (w[0] == "gui") {
    if ((w.size() != 3 && w.size() != 5) || !Num(w[1], &v) || v > 2) return "gui takes DISP PNG [X Y]";
    if (w.size() == 5 && (!Num(w[3], &v) || !Num(w[4], &v))) return "gui takes DISP PNG [X Y]";
    return "";
  }
  if (w[0] == "cursor") {
    if (w.size() != 4 || !Num(w[1], &v) || !Num(w[2], &v) || !Num(w[3], &v)) return "cursor takes SHAPE X Y";
    return "";
  }
  for (size_t i = 1; i < w.size(); ++i) {
    const bool dispOk = w[i].rfind("disp=", 0) == 0 && Num(w[i].substr(5), &v) && v <= 2;
    // The name becomes the last part of a file path, so it may not be empty or contain a slash.
    const bool nameOk = w[i].rfind("name=", 0) == 0 && w[i].size() > 5 && w[i].find('/') == std::string::npos;
    if (!dispOk && !nameOk) return "screenshot takes [disp=0..2] [name=NAME]";
  }
  return "";
}

bool RunDisplayStep(const HostCtx& ctx, const RunChip& chip, const ScriptStep& s) {
  std::vector<std::string> w = Words(s.event);
  DspInitPara* dip = ChipDip(chip.id);
  if (!dip) return Fail(ctx, chip, s, "the chip's DspInitPara is not in the shared memory");
  if (w[0] == "gui") return GuiStep(ctx, chip, s, w, dip);
  if (w[0] == "cursor") {
    Num(w[1], &dip->cursorShape);
    Num(w[2], &dip->cursorX);
    Num(w[3], &dip->cursorY);
    ctx.log->Printf("chip %u: cursor shape %u at %u,%u", chip.id, dip->cursorShape, dip->cursorX, dip->cursorY);
    return true;
  }
  return ShotStep(ctx, chip, s, w, *dip);
}

// Each colour keeps its top five bits: opaque red becomes 31 << 10 = 0x7C00. Blue with alpha 127
// becomes 0x801F, with alpha 128 it is 0x001F.
uint16_t RgbaToArgb1555(const uint8_t* p) {
  const uint16_t rgb = static_cast<uint16_t>(((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3));
  return p[3] < 128 ? static_cast<uint16_t>(0x8000 | rgb) : rgb;
}

// Above mode 3, displays 1 and 2 share surface 1; otherwise 0 to 2 have one each, and higher
// numbers fall back to 2.
uint32_t GuiSurfaceOfDisp(const DspInitPara& dip, uint32_t disp) {
  if (dip.dispMode > 3) return disp == 0 ? 0 : 1;
  return disp < 3 ? disp : 2;
}

// Displays 0 and 1 use the device of the same number; from 2 on viType decides, so 4 gives device
// 3 and 20 gives device 2.
uint32_t VoDevOfDisp(const DspInitPara& dip, uint32_t disp) {
  if (disp < 2) return disp;
  const uint32_t v = dip.viType;
  return ((v >= 4 && v <= 7) || v == 22 || v == 31) ? 3 : 2;
}

// The caller provides 32 x 32 x 2 = 2,048 bytes.
void FillArrowCursor(uint8_t* shape) {
  // 32 x 32: transparent, with a 12 x 19 arrow in the top left corner.
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x) {
      uint16_t v = 0x8000;
      // The arrow is the triangle x <= y, cut at 12 columns and 19 rows. Row 10 is black at
      // columns 0 and 10 and white between them.
      if (y < 19 && x <= y && x < 12) v = (x == 0 || x == y || y == 18) ? 0x0000 : 0x7FFF;
      std::memcpy(shape + (y * 32 + x) * 2, &v, 2);
    }
}

void PeriodicScreenshots(const HostCtx& ctx, const std::vector<RunChip>& chips) {
  if (ctx.opts->screenshotEveryMs <= 0) return;
  // Set on the first call that gets here, so the first shot is due one interval after it.
  static auto last = std::chrono::steady_clock::now();
  static uint32_t n = 0;
  const auto now = std::chrono::steady_clock::now();
  if (now - last < std::chrono::milliseconds(ctx.opts->screenshotEveryMs)) return;
  // Moved on before the shots are taken, so the time spent waiting for them counts towards the
  // next interval.
  last = now;
  ++n;
  for (const RunChip& c : chips) {
    const DspInitPara* dip = ChipDip(c.id);
    if (!dip || dip->dspIdx != 0 || !IsDspReadyFlag(*dip)) continue;
    ScriptStep s;
    s.kind = ScriptStep::kDisplay;
    // One number serves the whole round; the pictures do not collide because each chip has its own
    // folder.
    const std::vector<std::string> w = {"screenshot", "disp=0", "name=every" + std::to_string(n)};
    ShotStep(ctx, c, s, w, *dip);
  }
}

Json ScreenshotsJson(uint32_t chip) {
  ShotList& sl = Shots();
  std::lock_guard<std::mutex> g(sl.lock);
  Json a = Json::array();
  // The lookup adds an empty entry for a chip without shots, which then gives an empty array.
  for (const ShotEntry& e : sl.byChip[chip])
    a.push_back({{"file", e.file},
                 {"display", e.disp},
                 {"size", std::to_string(e.width) + "x" + std::to_string(e.height)},
                 {"time_ms", e.ms}});
  return a;
}
