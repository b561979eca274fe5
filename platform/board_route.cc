#include "platform/board_route.h"

#include <map>
#include <mutex>

namespace plat {
namespace {

struct OutPort {
  bool on = true;  // outputs run from power-up until switched off
  uint8_t inputs = 1, style = 0;  // no multiplexing told: the port's own input alone
};

struct RouteState {
  std::mutex lock;
  std::map<uint32_t, OutPort> ports;  // chip << 16 | side << 8 | port
  std::map<uint32_t, uint32_t> gpio;  // row << 3 | bit -> level (0 from power-up)
};

RouteState& State() {
  static RouteState* s = new RouteState;
  return *s;
}

uint32_t PortKey(uint32_t chip, uint32_t side, uint32_t port) { return (chip & 0xFF) << 16 | (side & 0xFF) << 8 | (port & 0xFF); }

// The chip input carried in slot `slot` of port `port` multiplexed as
// `inputs`/`style`; -1 when the port carries no such slot.
int32_t InputOfSlot(uint32_t port, uint32_t inputs, uint32_t style, int32_t slot) {
  static constexpr uint8_t kPairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  if (slot < 0) return -1;
  if (inputs == 1 && slot == 0 && port < 4) return static_cast<int32_t>(port);
  if (inputs == 2 && style >= 5 && style <= 10 && slot < 2) return kPairs[style - 5][slot];
  if (inputs == 4 && style == 11 && slot < 4) return slot;
  return -1;
}

const BoardViDevWire* WireOf(int32_t dev) {
  for (const BoardViDevWire& w : Board().viDevs)
    if (static_cast<int32_t>(w.dev) == dev) return &w;
  return nullptr;
}

}  // namespace

void BoardRouteMux(const uint8_t req[5]) {
  RouteState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  OutPort& p = s.ports[PortKey(req[1], req[0], req[2])];
  p.inputs = req[3];
  p.style = req[4];
}

void BoardRouteOutput(uint32_t chip, uint32_t port, uint32_t on, uint32_t side) {
  RouteState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.ports[PortKey(chip, side, port)].on = on != 0;
}

bool BoardRouteOutputOn(uint32_t chip, uint32_t port, uint32_t side) {
  RouteState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.ports.find(PortKey(chip, side, port));
  return it == s.ports.end() || it->second.on;
}

void BoardRouteGpio(uint32_t word) {
  RouteState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.gpio[(word & 0xFFF) << 3 | ((word >> 12) & 7)] = (word >> 15) & 1;
}

void BoardRouteReset() {
  RouteState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.ports.clear();
  s.gpio.clear();
}

bool BoardHasViWiring() { return !Board().viDevs.empty(); }

bool BoardViWayOf(int32_t viChn, int32_t* dev, int32_t* way) {
  for (const BoardViDevWire& w : Board().viDevs)
    for (int32_t k = 0; k < 4; ++k)
      if (w.chns[k] >= 0 && w.chns[k] == viChn) {
        *dev = static_cast<int32_t>(w.dev);
        *way = k;
        return true;
      }
  return false;
}

bool BoardCamOnWay(int32_t dev, int32_t way, int32_t ways, BoardCam* out) {
  const BoardViDevWire* w = WireOf(dev);
  if (!w || way < 0 || way >= ways) return false;
  int32_t input = -1;
  uint32_t side = kRouteHd;
  {
    RouteState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    // The path GPIO picks the side; a device wired to one side only takes that one.
    bool sd = w->hdPort < 0;
    if (w->hasGpio && w->hdPort >= 0 && w->sdPort >= 0) {
      auto it = s.gpio.find(w->gpioRow << 3 | w->gpioBit);
      sd = (it == s.gpio.end() ? 0u : it->second) == w->gpioSdLevel;
    }
    side = sd ? kRouteSd : kRouteHd;
    const uint32_t port = static_cast<uint32_t>(sd ? w->sdPort : w->hdPort);
    auto it = s.ports.find(PortKey(w->chip, side, port));
    const OutPort out = it == s.ports.end() ? OutPort{} : it->second;
    if (!out.on) return false;
    // A port multiplexing another number of inputs than the device captures gives
    // the device no picture it can cut into its ways.
    if (out.inputs != ways) return false;
    input = InputOfSlot(port, out.inputs, out.style, way);
  }
  if (input < 0) return false;
  // The SD side decodes SD cameras only, the HD side the others.
  return BoardCamAtPort(w->chip, static_cast<uint32_t>(input), side == kRouteSd, out);
}

}  // namespace plat
