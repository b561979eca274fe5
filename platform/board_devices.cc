#include "platform/board_devices.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/board_i2c.h"
#include "platform/board_profile.h"
#include "platform/board_route.h"
#include "platform/run_env.h"

namespace plat {

const char* const kBoardDevicePaths[] = {
    "/dev/tp2802dev", "/dev/tvidev",     "/dev/tw2865dev",  "/dev/tw2868dev",  "/dev/tw2964dev",
    "/dev/tw2968dev", "/dev/cx268xx",    "/dev/nc_vdec",    "/dev/zevio",
    "/dev/cx259xx",   "/dev/mv4101dev",  "/dev/mv4101dev0", "/dev/mv4101dev1", "/dev/mv4101dev2",
    "/dev/mv4101dev3", "/dev/mv4101dev4", "/dev/mv4101dev5", "/dev/mv4101dev6", "/dev/mv4101dev7",
    nullptr};

namespace {

enum DevKind { kHdAd, kSdAd, kNvp, kZevio, kCx259, kMv4101 };

// The log lines go straight to the run's board log file; the process keeps only
// where the file stood at the last clear, so a long run holds nothing that grows.
struct LogState {
  std::mutex lock;
  std::string clearedPath;   // the log file at the last clear
  long clearedAt = 0;        // and its size then
  std::map<uint32_t, uint8_t> eqPass;       // chip << 8 | chn -> detection pass running (mode)
};

std::string LogPath() { return RunPath(("chip" + std::to_string(LocalChipId()) + ".board.log").c_str()); }

LogState& Log() {
  static LogState* s = new LogState;
  return *s;
}

void LogLine(const std::string& line) {
  LogState& s = Log();
  std::lock_guard<std::mutex> g(s.lock);
  AppendChipLog("board", line);
}

DevKind KindOf(const std::string& p) {
  if (p == "/dev/tp2802dev" || p == "/dev/tvidev") return kHdAd;
  if (p == "/dev/nc_vdec") return kNvp;
  if (p == "/dev/zevio") return kZevio;
  if (p == "/dev/cx259xx") return kCx259;
  if (p.rfind("/dev/mv4101dev", 0) == 0) return kMv4101;
  return kSdAd;
}

// Bytes of the record a request carries: the size field of an encoded request, or
// the fixed records of the drivers that use plain numbers.
uint32_t RequestLen(DevKind kind, unsigned long req) {
  if (req > 0xFFFF) return (req >> 16) & 0x3FFF;
  switch (kind) {
    case kNvp: {
      static constexpr struct {
        uint8_t nr, len;
      } kNvpLens[] = {{8, 128}, {9, 4}, {11, 0}, {14, 8}, {15, 8}, {16, 8}, {17, 8}, {18, 8},
                      {19, 3},  {20, 4}, {71, 12}, {73, 3}, {80, 12}};
      for (const auto& l : kNvpLens)
        if (l.nr == req) return l.len;
      return 0;
    }
    case kMv4101: return 404;
    default: return 0;
  }
}

std::string Hex(const void* p, uint32_t len) {
  std::string s;
  const auto* b = static_cast<const uint8_t*>(p);
  char t[4];
  for (uint32_t i = 0; i < len; ++i) {
    std::snprintf(t, sizeof(t), "%02x", b[i]);
    s += t;
  }
  return s;
}

uint32_t Rd32(const void* p, uint32_t off) {
  uint32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(p) + off, 4);
  return v;
}
void Wr32(void* p, uint32_t off, uint32_t v) { std::memcpy(static_cast<uint8_t*>(p) + off, &v, 4); }

uint32_t Cx25930FormatOfVs(uint32_t vs) {
  static constexpr uint8_t kVsOfCode[22] = {0, 1, 2, 9, 8, 7, 6, 5, 11, 10, 14, 13, 12, 9, 7, 6, 11, 14, 13, 16, 15, 16};
  for (uint32_t c = 1; c < 22; ++c)
    if (kVsOfCode[c] == vs) return c;
  return 0;
}

// The TP28xx format code (and TVI chips' norm code) of a camera: the first code that
// names its standard; AHD 720p cameras answer the 2.0 codes.
uint32_t TviNormOfCam(const BoardCam& c) {
  static constexpr uint8_t kCodeVs[][2] = {{0, 9},   {1, 8},   {4, 7},   {5, 6},   {2, 14},  {3, 13},
                                           {10, 2},  {11, 1},  {12, 4},  {13, 3},  {19, 17}, {18, 18},
                                           {17, 19}, {16, 20}};
  if (c.family == kCamAhd && (c.vs == 6 || c.vs == 7)) return c.vs == 7 ? 8 : 9;
  for (const auto& cv : kCodeVs)
    if (cv[1] == c.vs) return cv[0];
  return 0xFF;
}

// The NVP6124 format bit of a standard (0: none it reports).
uint32_t NvpFormatOfVs(uint32_t vs) {
  static constexpr uint8_t kBitVs[][2] = {{16, 9}, {32, 8}, {4, 7}, {8, 6}, {64, 14}, {128, 13}, {2, 4}, {1, 3}};
  for (const auto& bv : kBitVs)
    if (bv[1] == vs) return bv[0];
  return 0;
}

// The format code an SDI receiver reports for a standard: family in bits 0-1 (1
// 720p, 3 1080), rate code in bits 2-4; 0 for a standard it does not name.
uint32_t SdiFormatOfVs(uint32_t vs) {
  static constexpr uint8_t kCodeVs[][2] = {{1 | 2 << 2, 6},  {1 | 3 << 2, 7},  {1 | 6 << 2, 8},  {1 | 7 << 2, 9},
                                           {3 | 1 << 2, 12}, {3 | 2 << 2, 13}, {3 | 3 << 2, 14}, {3 | 4 << 2, 10},
                                           {3 | 5 << 2, 11}, {3 | 6 << 2, 15}, {3 | 7 << 2, 16}};
  for (const auto& cv : kCodeVs)
    if (cv[1] == vs) return cv[0];
  return 0;
}

// An SDI receiver's 16-bit status register: locked (bit 15) and the standard, 0
// without a signal.
uint32_t SdiStatusOf(const BoardCam& c) { return c.present ? 0x8000u | c.vs : 0; }

bool CamPresent(const BoardCam* c) { return c && c->present; }

// The HD-side camera at chip/chn, as `cam` (null when there is none).
const BoardCam* HdCam(const void* arg, BoardCam* cam) {
  return BoardCamAtPort(Rd32(arg, 0), Rd32(arg, 4), false, cam) ? cam : nullptr;
}

class BoardDev : public SimDevice {
 public:
  explicit BoardDev(const char* path) : path_(path), kind_(KindOf(path_)) { LogLine("open " + path_); }
  ~BoardDev() override { LogLine("close " + path_); }

  int Ioctl(unsigned long req, void* arg) override {
    uint32_t len = RequestLen(kind_, req);
    char head[96];
    std::snprintf(head, sizeof(head), "ioctl %s 0x%08lx ", path_.c_str(), req);
    LogLine(head + (arg ? Hex(arg, len) : std::string("-")));
    // The HD chip's coax start (0x1A) takes the value 0 as its argument, no record.
    const bool valueArg = kind_ == kHdAd && (req & 0xFF) == 0x1A;
    if (len && !arg && !valueArg) return -1;
    switch (kind_) {
      case kHdAd: return HdAnswer(req, arg);
      case kSdAd: return SdAnswer(req, arg);
      case kNvp: return NvpAnswer(req, arg);
      case kCx259: return CxAnswer(req, arg);
      case kZevio: return GpioAnswer(req, arg);
      case kMv4101: return Mv4101Answer(req, arg);
      default: return 0;
    }
  }

 private:
  static int HdAnswer(unsigned long req, void* arg) {
    uint32_t nr = req & 0xFF;
    if (nr == 0x1F) {
      *static_cast<uint8_t*>(arg) = static_cast<uint8_t>(Board().build);
      return 0;
    }
    BoardCam cam;
    if (nr == 0x04 || nr == 0x16 || nr == 0x23 || nr == 0x19 || nr == 0x18) {
      const BoardCam* c = HdCam(arg, &cam);
      uint32_t v = nr == 0x04   ? !CamPresent(c)
                   : nr == 0x19 ? (CamPresent(c) ? c->eq : 0)
                   : CamPresent(c) ? TviNormOfCam(*c) : 0xFF;
      Wr32(arg, 8, v);
    } else if (nr == 0x20) {
      // One 12-byte record per HD chip (four chips): loss, norm code, camera type.
      auto* t = static_cast<uint8_t*>(arg);
      for (uint32_t chip = 0; chip < 4; ++chip)
        for (uint32_t p = 0; p < 4; ++p) {
          bool has = BoardCamAtAnyPort(chip, p, &cam) && cam.present && cam.family != kCamSdi;
          t[chip * 12 + p] = !has;
          t[chip * 12 + 4 + p] = static_cast<uint8_t>(has ? TviNormOfCam(cam) : 0xFF);
          t[chip * 12 + 8 + p] = static_cast<uint8_t>(has ? cam.camType : 0);
        }
    } else if (nr == 0x1B || nr == 0x1C) {
      EqAnswer(nr == 0x1C, static_cast<uint8_t*>(arg));
    } else if (nr == 0x21) {
      BoardRouteMux(static_cast<const uint8_t*>(arg));
    } else if (nr == 0x14) {
      OutputSwitch(arg);
    } else if (nr == 0x15) {
      auto* b = static_cast<uint8_t*>(arg);
      BoardCoaxSent(b[0], b[1], b + 5);
    } else if (nr == 0x1D) {
      auto* b = static_cast<uint8_t*>(arg);
      if (!BoardCoaxReply(b[0], b[1], b + 5)) return -1;
    }
    return 0;
  }

  // The equaliser requests, {chip, chn, value, mode, variant}. A write with mode 3,
  // 4 or 6 starts a detection pass (standard, high gain, alternative high gain), one
  // with mode 0 applies the value and ends any pass. A read in a pass's mode answers
  // the cable's EQ value (the camera's eq=, 0 without a signal); a read in a detection
  // mode with no such pass running (never started, or the camera went away meanwhile)
  // answers mode 5: start the pass again. A read in mode 0 answers the value.
  static void EqAnswer(bool write, uint8_t* b) {
    BoardCam cam;
    const bool sig = BoardCamAtPort(b[0], b[1], false, &cam) && cam.present;
    const uint32_t key = static_cast<uint32_t>(b[0]) << 8 | b[1];
    LogState& s = Log();
    std::lock_guard<std::mutex> g(s.lock);
    const bool detect = b[3] == 3 || b[3] == 4 || b[3] == 6;
    if (write) {
      if (detect) s.eqPass[key] = b[3];
      else s.eqPass.erase(key);
      return;
    }
    if (!sig) s.eqPass.erase(key);
    auto it = s.eqPass.find(key);
    if (detect && (it == s.eqPass.end() || it->second != b[3])) {
      b[3] = 5;
      return;
    }
    b[2] = static_cast<uint8_t>(sig ? cam.eq : 0);
  }

  // Request 0x14: {chip, port, on, side}.
  static void OutputSwitch(const void* arg) { BoardRouteOutput(Rd32(arg, 0), Rd32(arg, 4), Rd32(arg, 8), Rd32(arg, 12)); }

  static int GpioAnswer(unsigned long req, void* arg) {
    if ((req & 0xFF) != 0x01) return 0;
    uint16_t word;
    std::memcpy(&word, arg, 2);
    BoardRouteGpio(word);
    return 0;
  }

  static int SdAnswer(unsigned long req, void* arg) {
    if ((req & 0xFF) == 0x14) OutputSwitch(arg);
    if ((req & 0xFF) != 0x0F) return 0;
    uint32_t chip = Rd32(arg, 0);
    for (uint32_t p = 0; p < 8; ++p) {
      BoardCam cam;
      const BoardCam* c = BoardCamAtPort(chip, p, true, &cam) ? &cam : nullptr;
      if (CamPresent(c)) Wr32(arg, 4 + 4 * p, c->vs);
      Wr32(arg, 36 + 4 * p, !CamPresent(c));
    }
    return 0;
  }

  static int NvpAnswer(unsigned long req, void* arg) {
    if (req == 8) {
      // The status record: word 16 + port the format bit of the AHD camera on that
      // port (chip port / 4, input port % 4); 0 where the chip decodes nothing.
      std::memset(arg, 0, 128);
      for (uint32_t port = 0; port < 16; ++port) {
        BoardCam cam;
        if (BoardCamAtPort(port / 4, port % 4, false, &cam) && cam.present && cam.family == kCamAhd)
          Wr32(arg, 4 * (16 + port), NvpFormatOfVs(cam.vs));
      }
    }
    if (req == 9) {
      uint32_t lost = 0;
      for (uint32_t port = 0; port < 32; ++port) {
        BoardCam cam;
        if (!BoardCamAtPort(port / 4, port % 4, false, &cam) || !cam.present) lost |= 1u << port;
      }
      Wr32(arg, 0, lost);
    }
    return 0;
  }

  static int CxAnswer(unsigned long req, void* arg) {
    uint32_t nr = req & 0xFF;
    if (nr == 0x2B) {
      // The answer record is 24 bytes, longer than the request's size field says:
      // valid, source rate, rate, valid mask.
      BoardCam cam;
      const BoardCam* c = HdCam(arg, &cam);
      const uint32_t on = CamPresent(c) && c->sdiAudio ? 1 : 0;
      Wr32(arg, 8, on);
      Wr32(arg, 12, on * 48000);
      Wr32(arg, 16, on * 48000);
      Wr32(arg, 20, on);
      return 0;
    }
    if (nr == 0x04 || nr == 0x09) {
      BoardCam cam;
      const BoardCam* c = HdCam(arg, &cam);
      Wr32(arg, 8, nr == 0x04 ? CamPresent(c) : CamPresent(c) ? Cx25930FormatOfVs(c->vs) : 0);
    } else if (nr == 0x01) {
      // The receiver's SDI status register 0x30C0 + 0x1000 x input of each chip.
      const uint32_t reg = Rd32(arg, 4);
      BoardCam cam;
      const bool status = reg >= 0x30C0 && (reg - 0x30C0) % 0x1000 == 0 && (reg - 0x30C0) / 0x1000 < 4;
      Wr32(arg, 8, status && BoardCamAtPort(Rd32(arg, 0), (reg - 0x30C0) / 0x1000, false, &cam) ? SdiStatusOf(cam) : 0);
    } else if (nr == 0x08) {
      Wr32(arg, 8, 0);
    }
    return 0;
  }

  // The MV4101B receivers, one device per four inputs ("/dev/mv4101dev" serves the
  // first four): 245 the input's standard and loss (words 1 and 5), 246 its SDI
  // status register 0x80 + 0x100 x input, as u16 at byte 200.
  int Mv4101Answer(unsigned long req, void* arg) const {
    const std::string suffix = path_.substr(std::strlen("/dev/mv4101dev"));
    const uint32_t dev = suffix.empty() ? 0 : static_cast<uint32_t>(suffix[0] - '0');
    uint16_t start;
    std::memcpy(&start, arg, 2);
    BoardCam cam;
    if (req == 245) {
      const bool has = start < 4 && BoardCamAtPort(dev, start, false, &cam) && cam.present;
      Wr32(arg, 4, has ? cam.vs : 0);
      Wr32(arg, 20, !has);
    } else if (req == 246) {
      const uint32_t in = (start - 0x80u) / 0x100u;
      const bool reg = start >= 0x80 && (start - 0x80) % 0x100 == 0 && in < 4;
      const uint16_t v = static_cast<uint16_t>(reg && BoardCamAtPort(dev, in, false, &cam) ? SdiStatusOf(cam) : 0);
      std::memcpy(static_cast<uint8_t*>(arg) + 200, &v, 2);
    }
    return 0;
  }

  std::string path_;
  DevKind kind_;
};

}  // namespace

std::unique_ptr<SimDevice> BoardDeviceOpen(const char* path, int) {
  for (const std::string& a : Board().absent)
    if (a == path) {
      LogLine(std::string("open ") + path + " refused");
      return nullptr;
    }
  return std::make_unique<BoardDev>(path);
}

std::vector<std::string> BoardDevLog() {
  LogState& s = Log();
  std::lock_guard<std::mutex> g(s.lock);
  const std::string path = LogPath();
  std::vector<std::string> lines;
  std::ifstream f(path);
  if (!f) return lines;
  if (path == s.clearedPath) f.seekg(s.clearedAt);
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;
}

void BoardDevLogClear() {
  LogState& s = Log();
  std::lock_guard<std::mutex> g(s.lock);
  s.clearedPath = LogPath();
  std::ifstream f(s.clearedPath, std::ios::ate);
  s.clearedAt = f ? static_cast<long>(f.tellg()) : 0;
  BoardI2cForget();
  s.eqPass.clear();
}

void BoardDevLogLine(const std::string& line) { LogLine(line); }

bool BoardSdiRxStatus(uint32_t addr, uint32_t reg, uint32_t* status) {
  bool isRx = false;
  *status = 0;
  for (const BoardI2cReg& rx : Board().sdiRx) {
    if (rx.addr != addr) continue;
    isRx = true;
    BoardCam cam;
    if (reg < 4 && BoardCamAtPort(rx.reg, reg, false, &cam)) {
      *status = (cam.present ? 0x20u : 0) | SdiFormatOfVs(cam.vs);
      break;
    }
  }
  return isRx;
}

}  // namespace plat
