/*
 * Turns a grid or areas word of a script into the fixed-size little-endian body of a display
 * command. ParseDisplayBody picks the helper by prefix, and both helpers split their numbers with
 * Numbers. A body starts out all zero, so windows and areas that the word does not name stay zero.
 */
#include "host/display_bodies.h"

#include <cstring>

#include "core/wire/le.h"
#include "host/text_util.h"

namespace {

constexpr uint32_t kWinBytes = 44, kWins = 36, kMenuBytes = 80;

// Numbers separated by `sep`; false on anything else.
bool Numbers(std::string_view s, char sep, std::vector<uint32_t>* out) {
  size_t start = 0;
  for (;;) {
    const size_t end = s.find(sep, start);
    uint32_t v = 0;
    if (!ParseU32(s.substr(start, end == std::string_view::npos ? end : end - start), &v)) return false;
    out->push_back(v);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool Grid(std::string_view spec, std::vector<uint8_t>* body, std::string* why) {
  uint32_t sw = 1920, sh = 1080;
  const size_t at = spec.find('@');
  std::vector<uint32_t> cr, size;
  if (!Numbers(spec.substr(0, at), 'x', &cr) || cr.size() != 2 ||
      (at != std::string_view::npos && (!Numbers(spec.substr(at + 1), 'x', &size) || size.size() != 2))) {
    *why = "grid:COLSxROWS[@WxH]";
    return false;
  }
  if (size.size() == 2) sw = size[0], sh = size[1];
  const uint32_t cols = cr[0], rows = cr[1];
  // At least one pixel per column and row keeps the window sizes above zero; 7x6 is refused
  // because 42 exceeds 36.
  if (cols == 0 || rows == 0 || cols * rows > kWins || sw < cols || sh < rows) {
    *why = "grid takes 1 to 36 windows on a screen at least that big";
    return false;
  }
  body->assign(kWinBytes * kWins, 0);
  for (uint32_t k = 0; k < cols * rows; ++k) {
    uint8_t* w = body->data() + k * kWinBytes;
    // The division rounds down: 7 columns on 1920 are 274 wide each and leave 2 pixels at the
    // right uncovered.
    const uint32_t ww = sw / cols, wh = sh / rows;
    wire::WrLe32(w + 0, (k % cols) * ww);
    wire::WrLe32(w + 4, (k / cols) * wh);
    wire::WrLe32(w + 16, ww);
    wire::WrLe32(w + 20, wh);
  }
  return true;
}

bool Areas(std::string_view spec, std::vector<uint8_t>* body, std::string* why) {
  body->assign(kMenuBytes, 0);
  size_t start = 0;
  for (uint32_t k = 0;; ++k) {
    const size_t end = spec.find('/', start);
    std::vector<uint32_t> v;
    // The count is tested first, so a fourth area is refused before anything is written for it.
    if (k >= 3 || !Numbers(spec.substr(start, end == std::string_view::npos ? end : end - start), ',', &v) ||
        v.size() != 5) {
      *why = "areas:X,Y,W,H,ALPHA[/X,Y,W,H,ALPHA] (up to three)";
      return false;
    }
    uint8_t* b = body->data();
    // The body holds one three-word array per field, so area k goes to word k of each: the height
    // of area 1 is at 68 + 4 = 72.
    wire::WrLe32(b + 8 + 4 * k, 1);
    wire::WrLe32(b + 20 + 4 * k, v[4]);
    wire::WrLe32(b + 32 + 4 * k, v[0]);
    wire::WrLe32(b + 44 + 4 * k, v[1]);
    wire::WrLe32(b + 56 + 4 * k, v[2]);
    wire::WrLe32(b + 68 + 4 * k, v[3]);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

}  // namespace

bool ParseDisplayBody(std::string_view word, std::vector<uint8_t>* body, std::string* why, bool* ok) {
  // The return value only says that a prefix matched; the outcome of parsing is in *ok, which an
  // unknown word leaves untouched.
  if (word.substr(0, 5) == "grid:") {
    *ok = Grid(word.substr(5), body, why);
    return true;
  }
  if (word.substr(0, 6) == "areas:") {
    *ok = Areas(word.substr(6), body, why);
    return true;
  }
  return false;
}
