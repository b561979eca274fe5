// What feeds a double-VPSS channel's main group: the VI channel, or (pre-scaled) the
// encoder port of the channel's second group at a smaller size.
#pragma once

#include <cstdint>

// The encoder port: the port of a main group that feeds the main-stream encoder and,
// in pre-scale mode, the port of the second group that feeds the main group. The
// encoder start-up sets it (0, or 1 on the HD boards).
uint32_t VpssEncPort();
void SetVpssEncPort(uint32_t port);

// Mode 1 feeds the main group from the second group's encoder port at w x h; mode 0
// feeds it from the VI channel again. Failures are printed and the steps go on.
void ConfigMainVpssPreScale(uint32_t chan, uint32_t mode, uint32_t w, uint32_t h);
