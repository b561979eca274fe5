/*
 * Keeps the one simulated board of the process: parses its profile text, applies events to it, and
 * answers queries about cameras, stalled channels and coax replies. The state sits in a single
 * BoardState behind one mutex; the public functions that touch it take the lock, and the helpers
 * ending in Locked expect it to be held. Camera, stall and coax calls first run AdvanceLocked,
 * which loads the profile if needed, applies timeline events that have fallen due and then reads
 * newly appended event lines. Board and ApplyBoardEvent only load, so they do not move the
 * timeline on.
 */
#include "platform/board_profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <array>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/board_route.h"
#include "platform/clock.h"
#include "platform/run_env.h"

namespace plat {
namespace {

// Replies waiting at one decoder input. `queued` holds those set by coax events, oldest first;
// `last` answers the latest command and may be handed out only while `echo` is true.
struct CoaxPort {
  std::vector<std::array<uint8_t, 8>> queued;
  bool echo = false;
  std::array<uint8_t, 8> last{};
};

// `startUs` is the zero point for timeline times, `nextTimed` indexes the first timeline event not
// yet applied, and `eventsOff` is the byte offset just behind the last complete line taken from
// the events file.
struct BoardState {
  std::mutex lock;
  bool loaded = false;
  BoardProfileSim board;
  uint64_t startUs = 0;
  size_t nextTimed = 0;
  uint64_t lastPollUs = 0;
  std::streamoff eventsOff = 0;
  std::set<int32_t> stalled;
  std::map<uint32_t, CoaxPort> coax;  // chip << 8 | chn
};

BoardState& State() {
  static BoardState* s = new BoardState;
  return *s;
}

// Base 0 accepts decimal, 0x hex and leading-zero octal, so "010" is 8. The whole word must be a
// number, and `*v` is left untouched on failure.
bool ParseNum(const std::string& s, uint32_t* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  unsigned long n = std::strtoul(s.c_str(), &end, 0);
  if (*end != '\0' || n > 0xFFFFFFFFul) return false;
  *v = static_cast<uint32_t>(n);
  return true;
}

// Writes `*f` only on a match; ApplyEventTo relies on this, since it passes the field of a live
// camera.
bool ParseFamily(const std::string& s, CamFamily* f) {
  static constexpr struct {
    const char* name;
    CamFamily family;
  } kNames[] = {{"TVI", kCamTvi}, {"AHD", kCamAhd}, {"SD", kCamSd}, {"SDI", kCamSdi}};
  for (const auto& n : kNames)
    if (s == n.name) {
      *f = n.family;
      return true;
    }
  return false;
}

// The channel number comes first, then key=value words in any order, a repeated key overriding the
// earlier one. One bad word fails the line, and the caller then drops the half-filled `cam`.
bool ParseCam(std::istringstream& in, BoardCam* cam) {
  std::string w;
  if (!(in >> w) || !ParseNum(w, &cam->chan)) return false;
  while (in >> w) {
    size_t eq = w.find('=');
    if (eq == std::string::npos) return false;
    std::string k = w.substr(0, eq), v = w.substr(eq + 1);
    uint32_t n = 0;
    // A false result is no error yet: yuv and fmt take text, and the numeric keys test `num`
    // themselves.
    bool num = ParseNum(v, &n);
    if (k == "vi" && num) cam->viChn = static_cast<int32_t>(n);
    else if (k == "chip" && num) cam->chip = n;
    else if (k == "chn" && num) cam->chn = n;
    else if (k == "vs" && num) cam->vs = n;
    else if (k == "coax" && num) cam->coax = n;
    else if (k == "present" && num) cam->present = n;
    else if (k == "eq" && num) cam->eq = n;
    else if (k == "camtype" && num) cam->camType = n;
    else if (k == "sdiaudio" && num && n <= 1) cam->sdiAudio = n;
    else if (k == "family" && ParseFamily(v, &cam->family)) continue;
    else if (k == "yuv") cam->yuvPath = v;
    else if (k == "fmt" && (v == "nv12" || v == "nv16")) cam->yuvNv16 = v == "nv16";
    else return false;
  }
  return true;
}

// "videv D chip=C hd=P sd=Q gpio=ROW:BIT:LEVEL chn=N0,N1,N2,N3".
bool ParseViDev(std::istringstream& in, BoardViDevWire* d) {
  std::string w;
  if (!(in >> w) || !ParseNum(w, &d->dev) || d->dev >= 8) return false;
  while (in >> w) {
    size_t eq = w.find('=');
    if (eq == std::string::npos) return false;
    std::string k = w.substr(0, eq), v = w.substr(eq + 1);
    std::vector<uint32_t> nums;
    std::istringstream parts(v);
    // gpio splits at colons, other keys at commas: gpio=2:5:1 gives {2, 5, 1}. Ways beyond a short
    // chn list keep their -1.
    for (std::string part; std::getline(parts, part, k == "gpio" ? ':' : ',');) {
      uint32_t n = 0;
      if (!ParseNum(part, &n) || n > 0xFFFF) return false;
      nums.push_back(n);
    }
    if (k == "chip" && nums.size() == 1) d->chip = nums[0];
    else if (k == "hd" && nums.size() == 1) d->hdPort = static_cast<int32_t>(nums[0]);
    else if (k == "sd" && nums.size() == 1) d->sdPort = static_cast<int32_t>(nums[0]);
    else if (k == "gpio" && nums.size() == 3 && nums[1] < 8 && nums[2] < 2)
      d->hasGpio = true, d->gpioRow = nums[0], d->gpioBit = nums[1], d->gpioSdLevel = nums[2];
    else if (k == "chn" && !nums.empty() && nums.size() <= 4)
      for (size_t i = 0; i < nums.size(); ++i) d->chns[i] = static_cast<int32_t>(nums[i]);
    else return false;
  }
  // At least one side must be wired, or there would be no output port to take a picture from.
  return d->hdPort >= 0 || d->sdPort >= 0;
}

// Returns the first match as a pointer into `b.cams`, valid only until that vector changes.
BoardCam* CamOfChan(BoardProfileSim& b, uint32_t chan) {
  for (BoardCam& c : b.cams)
    if (c.chan == chan) return &c;
  return nullptr;
}

// Applies one event to `b` (and to the run-time state `s` when given).
int32_t ApplyEventTo(BoardProfileSim& b, BoardState* s, const std::string& line, std::string* err) {
  std::istringstream in(line);
  std::string ev, a;
  uint32_t n = 0;
  if (!(in >> ev >> a) || !ParseNum(a, &n)) {
    *err = "event needs a kind and a number: " + line;
    return -1;
  }
  // Stall events name a VI channel, not a host channel, so they are handled before the camera
  // lookup and need no camera.
  if (ev == "stall" || ev == "unstall") {
    if (n >= 64) {
      *err = "VI channel out of range: " + line;
      return -1;
    }
    // Without run-time state the line is only checked, as when the profile parser tries an `at`
    // event.
    if (s) {
      if (ev == "stall") s->stalled.insert(static_cast<int32_t>(n));
      else s->stalled.erase(static_cast<int32_t>(n));
    }
    return 0;
  }
  BoardCam* cam = CamOfChan(b, n);
  if (!cam) {
    *err = "no camera on channel " + a + ": " + line;
    return -1;
  }
  std::string v;
  uint32_t num = 0;
  // A known kind whose value is missing or out of range matches no branch and ends in the "not
  // understood" error, with the camera unchanged.
  if (ev == "plug" || ev == "unplug") {
    // Unplugging keeps the entry in `cams`, so a later plug brings back the same camera with its
    // settings.
    cam->present = ev == "plug";
  } else if (ev == "vs" && (in >> v) && ParseNum(v, &num) && num < 21) {
    cam->vs = num;
  } else if (ev == "camtype" && (in >> v) && ParseNum(v, &num) && num < 256) {
    cam->camType = num;
  } else if (ev == "sdiaudio" && (in >> v) && ParseNum(v, &num) && num <= 1) {
    cam->sdiAudio = num;
  } else if (ev == "family" && (in >> v) && ParseFamily(v, &cam->family)) {
  } else if (ev == "coax") {
    // Collected in a local array first, so a line that breaks off before the eighth byte queues
    // nothing.
    std::array<uint8_t, 8> r{};
    for (uint8_t& byte : r) {
      if (!(in >> v) || !ParseNum(v, &num) || num > 0xFF) {
        *err = "coax needs eight bytes: " + line;
        return -1;
      }
      byte = static_cast<uint8_t>(num);
    }
    if (s) s->coax[cam->chip << 8 | cam->chn].queued.push_back(r);
  } else {
    *err = "event not understood: " + line;
    return -1;
  }
  return 0;
}

void LoadLocked(BoardState& s) {
  if (s.loaded) return;
  // Set before the file is tried, so a missing file is not looked for again; the board then keeps
  // its defaults, without cameras.
  s.loaded = true;
  s.startUs = MonotonicUs();
  std::string path = RunPath(("board" + std::to_string(LocalChipId()) + ".txt").c_str());
  std::ifstream f(path);
  if (f) {
    std::stringstream text;
    text << f.rdbuf();
    std::string err;
    s.board = ParseBoardProfileSim(text.str(), &err);
    if (!err.empty()) fprintf(stderr, "%s", err.c_str());
  }
}

void Note(const std::string& line, int32_t r, const std::string& err) {
  if (r == 0) fprintf(stderr, "board event: %s\n", line.c_str());
  else fprintf(stderr, "board event refused: %s\n", err.c_str());
}

// Brings the board up to now: due timeline events, then new lines of the run's
// events file (read at most every 20 ms).
void AdvanceLocked(BoardState& s) {
  LoadLocked(s);
  const uint64_t now = MonotonicUs();
  // This reference stays valid through the loop because events change cameras and run-time state,
  // not the timeline itself.
  const auto& tl = s.board.timeline;
  // Stops at the first event not yet due, so order in the profile counts: an event at 100 listed
  // after one at 500 waits until 500 ms. The 1000ull widens the product to 64 bits; in 32 bits it
  // would wrap after about 71 minutes.
  while (s.nextTimed < tl.size() && now - s.startUs >= tl[s.nextTimed].atMs * 1000ull) {
    std::string err;
    int32_t r = ApplyEventTo(s.board, &s, tl[s.nextTimed].line, &err);
    Note(tl[s.nextTimed].line, r, err);
    ++s.nextTimed;
  }
  if (now - s.lastPollUs < 20000) return;
  // Stored before the file is opened, so a missing file is also tried at most once per interval.
  s.lastPollUs = now;
  std::ifstream f(RunPath(("board" + std::to_string(LocalChipId()) + ".events").c_str()));
  if (!f) return;
  f.seekg(s.eventsOff);
  std::string line;
  while (std::getline(f, line)) {
    // Reaching the end without a newline leaves `eventsOff` where it was, so the next poll reads
    // this line again from its start.
    if (f.eof()) break;  // a line still being written
    // Moved on before the line is judged, so blank, comment and refused lines are not read twice.
    s.eventsOff = f.tellg();
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::string err;
    Note(line, ApplyEventTo(s.board, &s, line, &err), err);
  }
}

}  // namespace

BoardProfileSim ParseBoardProfileSim(const std::string& text, std::string* err) {
  BoardProfileSim b;
  std::istringstream lines(text);
  std::string line;
  uint32_t no = 0;
  while (std::getline(lines, line)) {
    ++no;
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::string kind;
    // Blank and comment-only lines are no error, yet they count in `no`, which keeps reported line
    // numbers true to the text.
    if (!(in >> kind)) continue;
    // Stays false for an unknown kind, which is thus reported like a malformed line.
    bool ok = false;
    if (kind == "cam") {
      BoardCam cam;
      ok = ParseCam(in, &cam);
      if (ok) b.cams.push_back(cam);
    } else if (kind == "build") {
      std::string v;
      ok = (in >> v) && ParseNum(v, &b.build);
    } else if (kind == "i2c") {
      std::string a, r, v;
      BoardI2cReg reg{};
      ok = (in >> a >> r >> v) && ParseNum(a, &reg.addr) && ParseNum(r, &reg.reg) && ParseNum(v, &reg.value);
      if (ok) b.i2c.push_back(reg);
    } else if (kind == "i2cdev") {
      std::string a;
      uint32_t addr = 0;
      ok = (in >> a) && ParseNum(a, &addr) && addr <= 0xFF;
      if (ok) b.i2cDevs.push_back(addr);
    } else if (kind == "at") {
      BoardEvent ev;
      std::string ms, rest;
      // `rest` keeps the blank after the number; ApplyEventTo skips it when it extracts words.
      ok = (in >> ms) && ParseNum(ms, &ev.atMs) && std::getline(in, rest);
      ev.line = rest;
      std::string why;
      BoardProfileSim probe = b;  // the event must make sense on the board so far
      // A camera event therefore needs its `cam` line above it. Earlier `at` events are not
      // applied to the probe.
      ok = ok && ApplyEventTo(probe, nullptr, ev.line, &why) == 0;
      if (ok) b.timeline.push_back(ev);
    } else if (kind == "sdirx") {
      std::string a, c;
      BoardI2cReg rx{};
      ok = (in >> a >> c) && ParseNum(a, &rx.addr) && ParseNum(c, &rx.reg) && rx.addr < 256;
      if (ok) b.sdiRx.push_back(rx);
    } else if (kind == "videv") {
      BoardViDevWire d;
      ok = ParseViDev(in, &d);
      if (ok) b.viDevs.push_back(d);
    } else if (kind == "absent") {
      std::string path;
      ok = static_cast<bool>(in >> path);
      if (ok) b.absent.push_back(path);
    }
    if (!ok && err) *err += "board line " + std::to_string(no) + " not understood: " + line + "\n";
  }
  return b;
}

const BoardProfileSim& Board() {
  BoardState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  LoadLocked(s);
  return s.board;
}

void SetBoard(const BoardProfileSim& board) {
  BoardState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.board = board;
  // Keeps LoadLocked from later replacing this board with the one in the run folder.
  s.loaded = true;
  s.startUs = MonotonicUs();
  s.nextTimed = 0;
  s.stalled.clear();
  s.coax.clear();
  // Takes the route lock while the board lock is held, so route code must not call in here holding
  // its own; BoardCamOnWay leaves its locked block before asking for the camera.
  BoardRouteReset();
}

// `sdSide` false matches all families but SD. An unplugged camera is still found, with `present`
// 0, so the caller has to check that field.
bool BoardCamAtPort(uint32_t chip, uint32_t chn, bool sdSide, BoardCam* out) {
  BoardState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  AdvanceLocked(s);
  for (const BoardCam& c : s.board.cams) {
    bool sd = c.family == kCamSd;
    if (c.chip == chip && c.chn == chn && sd == sdSide) {
      *out = c;
      return true;
    }
  }
  return false;
}

// When an SD and an HD camera share chip and input numbers, the one listed first is returned.
bool BoardCamAtAnyPort(uint32_t chip, uint32_t chn, BoardCam* out) {
  BoardState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  AdvanceLocked(s);
  for (const BoardCam& c : s.board.cams)
    if (c.chip == chip && c.chn == chn) {
      *out = c;
      return true;
    }
  return false;
}

bool BoardCamAtVi(int32_t viChn, BoardCam* out) {
  BoardState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  AdvanceLocked(s);
  for (const BoardCam& c : s.board.cams)
    if (c.viChn == viChn) {
      *out = c;
      return true;
    }
  return false;
}

bool BoardViStalled(int32_t viChn) {
  BoardState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  AdvanceLocked(s);
  return s.stalled.count(viChn) != 0;
}

// `err` is overwritten rather than appended to, and becomes empty on success.
int32_t ApplyBoardEvent(const std::string& line, std::string* err) {
  BoardState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  LoadLocked(s);
  std::string why;
  int32_t r = ApplyEventTo(s.board, &s, line, &why);
  if (err) *err = why;
  return r;
}

void BoardCoaxSent(uint32_t chip, uint32_t chn, const uint8_t cmd[7]) {
  BoardState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  AdvanceLocked(s);
  // The command that moves a camera to the 2.0 protocol; the camera then reports
  // type 2 in the TVI chips' status table.
  static constexpr uint8_t kTo20[7] = {0xB5, 0x00, 0x87, 0x00, 0x00, 0x01, 0x01};
  for (BoardCam& c : s.board.cams)
    if (c.chip == chip && c.chn == chn && c.family != kCamSd && c.present && c.coax) {
      if (std::memcmp(cmd, kTo20, sizeof(kTo20)) == 0) c.camType = 2;
      CoaxPort& port = s.coax[chip << 8 | chn];
      // Only one answer is kept: a second command before the reply is fetched replaces the first
      // one's.
      port.echo = true;
      port.last[0] = 0xB5;
      for (int i = 1; i < 7; ++i) port.last[i] = cmd[i];
      // The last byte is the sum of the first seven modulo 256: B5 00 87 00 00 01 01 adds up to
      // 0x13E, giving 0x3E.
      uint8_t sum = 0;
      for (int i = 0; i < 7; ++i) sum = static_cast<uint8_t>(sum + port.last[i]);
      port.last[7] = sum;
    }
}

bool BoardCoaxReply(uint32_t chip, uint32_t chn, uint8_t reply[8]) {
  BoardState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  AdvanceLocked(s);
  // Uses find so that asking about an idle input creates no entry.
  auto it = s.coax.find(chip << 8 | chn);
  if (it == s.coax.end()) return false;
  CoaxPort& port = it->second;
  // Handing out a queued reply leaves `echo` set, so the answer to the last command still follows
  // once the queue is empty.
  if (!port.queued.empty()) {
    std::memcpy(reply, port.queued.front().data(), 8);
    port.queued.erase(port.queued.begin());
    return true;
  }
  if (!port.echo) return false;
  port.echo = false;
  std::memcpy(reply, port.last.data(), 8);
  return true;
}

}  // namespace plat
