// Whether a display shows anything: the zero channel switches between display 2's
// picture and the no-signal picture by it.
#pragma once

#include <cstdint>

// 1 when nothing is shown on display `dispChan` (also for a display outside the
// records), else 0. Looks at the live channels below encChanCnt; the decode and
// camera channels join once their display records exist.
uint32_t IsDispChanEmpty(uint32_t dispChan);
