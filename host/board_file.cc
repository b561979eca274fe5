/*
 * Prepares a profile's board lines and writes them, one a line, to the run folder's file for a
 * chip.
 */
#include "host/board_file.h"

#include <cstdio>

#include "host/text_util.h"

std::string BoardLineWithPaths(std::string_view line, const std::string& baseDir) {
  std::string out;
  for (std::string_view w : SplitWords(line)) {
    // Words are joined again by one space, whatever separated them before.
    if (!out.empty()) out += ' ';
    if (w.substr(0, 4) == "yuv=")
      out += "yuv=" + JoinPath(baseDir, std::string(w.substr(4)));
    else
      out += std::string(w);
  }
  return out;
}

int32_t WriteBoardFile(const std::string& runDir, uint32_t chip, const ChipProfile& profile, std::string* err) {
  const std::string path = runDir + "/board" + std::to_string(chip) + ".txt";
  // Mode "w" empties an existing file, so lines of an earlier start do not stay behind.
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    *err = "cannot write " + path;
    return -1;
  }
  for (const std::string& l : profile.boardLines) std::fprintf(f, "%s\n", l.c_str());
  std::fclose(f);
  return 0;
}
