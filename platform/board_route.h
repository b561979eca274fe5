// The routing of the board's decoder chips: which camera each VI device way sees,
// from what the program told the chips (the multiplexing of each output port, the
// ports switched on and off) and the board's path GPIO, over the VI device wiring of
// the board profile (`videv` lines). A wrong style, port, output switch or GPIO level
// brings another camera or none.
#pragma once

#include <cstdint>

#include "platform/board_profile.h"

namespace plat {

// Output sides of a decoder chip, numbered as the chips' requests number them.
inline constexpr uint32_t kRouteHd = 1, kRouteSd = 2;

// The chip was told the multiplexing of one output port: {side, chip, port, inputs
// per port (2 or 4), style (5-10: the input pairs (0,1) (0,2) (0,3) (1,2) (1,3) (2,3);
// 11: inputs 0-3)}. A port never told carries its own input alone (port N: input N).
void BoardRouteMux(const uint8_t req[5]);
// An output port of `side` switched on or off.
void BoardRouteOutput(uint32_t chip, uint32_t port, uint32_t on, uint32_t side);
// The board GPIO word written: row in bits 0-11, bit in 12-14, level in bit 15.
void BoardRouteGpio(uint32_t word);
// Forgets what the chips were told (a new board).
void BoardRouteReset();

// False while the chip has switched output port `port` of `side` of decoder chip
// `chip` off.
bool BoardRouteOutputOn(uint32_t chip, uint32_t port, uint32_t side);

// True when the board profile wires its VI devices.
bool BoardHasViWiring();
// The VI device and way of VI channel `viChn` by the wiring; false when not wired.
bool BoardViWayOf(int32_t viChn, int32_t* dev, int32_t* way);
// The camera that way `way` of VI device `dev`, capturing `ways` multiplexed inputs,
// sees now; false when the route brings none (an output off or not multiplexed as
// the device captures it, a side without a camera of its kind).
bool BoardCamOnWay(int32_t dev, int32_t way, int32_t ways, BoardCam* out);

}  // namespace plat
