// The board simulator's part of a profile: the "board = ..." lines, which hostemu
// writes to $DSPMEDIA_RUN/board<chip>.txt before it starts the chip (the chip's
// platform reads them there; the format is in platform/board_profile.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/profile.h"

// The line with a relative "yuv=PATH" taken from `baseDir`.
std::string BoardLineWithPaths(std::string_view line, const std::string& baseDir);
// Writes the chip's board lines (an empty file when there are none); 0, or -1 with `err`.
int32_t WriteBoardFile(const std::string& runDir, uint32_t chip, const ChipProfile& profile, std::string* err);
