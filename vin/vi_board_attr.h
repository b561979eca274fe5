// The board table of the video input: from the machine variant alone, where each
// input channel of this chip is captured (VI device and channel), which decoder
// chips and inputs feed it, its SD-switch GPIO, and on the TVI boards what each VI
// device carries.
#pragma once

#include <cstdint>

// Set to 1 on the boards whose unused decoder path is switched off at start.
extern uint32_t bMixAdOff;

// 1 when the board does not use `chan` (bit chan of the closed-channel mask).
uint32_t IsViClosed(uint32_t chan);
// Fills the board fields of viParam for every channel below encChanCnt, and the VI
// device records on the TVI boards.
void InitViChnAttr();
// True when the board table gives VI device `dev` of TVI board `viType` (46-48) its
// channels; the records of the devices it does not list carry none.
bool IsTviDevListed(uint32_t viType, uint32_t dev);
