/*
 * Packs a date such as "Feb  2 2016" into one number that sorts by date, here 0x100202, and on
 * request writes it as "build 160202".
 */
#include "core/build_date.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

uint32_t GetBuildDate(char* text, const char* date) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  uint32_t month = 13;
  for (uint32_t i = 0; i < 12; ++i)
    if (std::strncmp(date, kMonths[i], 3) == 0) month = i + 1;
  uint32_t day = 0, year = 2000;
  // A shorter string leaves day 0 and year 2000. strtoul skips the extra blank before a one-digit
  // day.
  if (std::strlen(date) >= 11) {
    day = static_cast<uint32_t>(std::strtoul(date + 4, nullptr, 10));
    year = static_cast<uint32_t>(std::strtoul(date + 7, nullptr, 10));
  }
  uint32_t yy = year >= 2000 ? year - 2000 : 0;
  // The remainders keep two digits each, so the text fits 13 bytes.
  if (text) std::snprintf(text, 13, "build %02u%02u%02u", yy % 100, month, day % 100);
  return yy << 16 | month << 8 | day;
}
