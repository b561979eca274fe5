// The zero channel: the encoding of what display 2 shows, as main stream (record 64)
// and sub stream (record 68), both fed by one VPSS group that takes display 2's
// screen frames or the black no-signal picture (tskSendVoFrmToEnc).
#pragma once

#include <cstdint>

// Sets up records 64 and 68, their encoders, the VPSS group between display 2 and
// the encoders, and the zero channel's two threads. 0, or -1 after the failing step
// has been printed (what was set up so far stays).
int32_t InitZeroEnc();
// (Re)creates the zero channel's VPSS group with its crop and binds ports 1 and 2 to
// records 64 and 68. 0 or the failing code.
int32_t ResetVpssForZeroEnc();
// Unbinds, stops and destroys the zero channel's VPSS group and returns its slot.
// 0 or the failing code.
int32_t StopVpssForZeroEnc();
// The crop of the zero channel's VPSS group: on for display 2's screen frames (the
// 704 middle columns), off for the no-signal picture. The platform's result.
int32_t SetZeroVpssCrop(bool on);
