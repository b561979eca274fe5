// Script body helpers of the display commands:
//   grid:COLSxROWS[@WxH]   command 109: COLS x ROWS windows tiling a WxH screen
//                          (default 1920x1080), window k at column k % COLS, row
//                          k / COLS; 1,584 bytes
//   areas:X,Y,W,H,A[/...]  command 114: up to three shown menu areas (A the alpha
//                          mode); 80 bytes
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// True when `word` is a display body; then `body` holds it, or `why` says what is wrong.
bool ParseDisplayBody(std::string_view word, std::vector<uint8_t>* body, std::string* why, bool* ok);
