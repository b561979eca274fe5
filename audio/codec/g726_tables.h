// G.726 quantiser tables per code word size (2..5 bits), from the standard.
#pragma once

#include <cstdint>

struct G726Tables {
  const int16_t* dqln;  // inverse quantiser: log magnitude by code word
  const int32_t* wi;    // scale factor multiplier by code word
  const int16_t* fi;    // speed control value by code word
};

// Tables for b bits per code word, 2 <= b <= 5.
const G726Tables& G726TablesFor(uint32_t bits);
