/*
 * Builds each piece of a command in its own buffer, repeating the three little-endian head words
 * in front of the next slice of data.
 */
#include "host/cmd_split.h"

#include <algorithm>

#include "core/wire/le.h"
#include "core/wire/pciv_msg_head.h"

std::vector<std::vector<uint8_t>> CutHostCmd(uint32_t code, uint32_t chan, uint32_t param,
                                             const std::vector<uint8_t>& data) {
  std::vector<std::vector<uint8_t>> pieces;
  size_t off = 0;
  // The condition is tested last so that empty data still gives one head-only piece; 4,053 bytes
  // give pieces of 4,052 and 1.
  do {
    size_t n = std::min<size_t>(kHostCmdPieceMaxData, data.size() - off);
    std::vector<uint8_t> body(kHostCmdPieceHead + n);
    wire::WrLe32(body.data(), code);
    wire::WrLe32(body.data() + 4, chan);
    wire::WrLe32(body.data() + 8, param);
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(off), data.begin() + static_cast<std::ptrdiff_t>(off + n),
              body.begin() + kHostCmdPieceHead);
    pieces.push_back(std::move(body));
    off += n;
  } while (off < data.size());
  return pieces;
}
