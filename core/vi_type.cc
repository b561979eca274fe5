/*
 * A fixed lookup: twelve single values and the range 38 to 45 give true.
 */
#include "core/vi_type.h"

bool IsCascadeViType(uint32_t viType) {
  switch (viType) {
    case 1: case 3: case 8: case 9: case 21: case 24: case 25: case 26: case 27: case 30: case 33: case 36:
      return true;
    default:
      return viType >= 38 && viType <= 45;
  }
}
