// The build date of the program.
#pragma once

#include <cstdint>

// (year - 2000) << 16 | month << 8 | day of a date in the compiler's "Feb  2 2016"
// form (month 13 for an unknown name); with `text`, writes "build yymmdd" there
// (at least 13 bytes).
uint32_t GetBuildDate(char* text, const char* date = __DATE__);
