// Board profiles: a small text format that says what the host tells each chip at
// start (see host/README.md for the format).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The settings of one chip: numeric fields by key (profile_fields.h, plus
// "reserved[N]"), and the few text settings.
struct ChipProfile {
  std::map<std::string, uint32_t> words;
  std::string fonts;          // "unifont" or "none"
  std::string unifontPath;    // glyph source for fonts = unifont
  std::string chanParamFile;  // raw bytes for the channel parameter area
  std::vector<std::string> boardLines;  // the board simulator's lines ("board = ...")
  std::string vinprobe;       // GPIO type for the probe tool run before the chip; empty: none
};

struct BoardProfile {
  std::string name;
  uint32_t chips = 1;                          // further chips, ids 1 to chips
  ChipProfile global;                          // settings before any [chip N]
  std::map<uint32_t, ChipProfile> perChip;     // [chip N] sections
};

inline constexpr uint32_t kProfileMaxChips = 31;
inline constexpr const char* kDefaultUnifont = "/usr/share/unifont/unifont.hex";

// Parses profile text; 0, or -1 with `err` naming the line. Relative paths are taken
// from `baseDir`.
int32_t ParseBoardProfile(const std::string& text, const std::string& baseDir, BoardProfile* out,
                          std::string* err);
// Reads and parses a profile file.
int32_t LoadBoardProfile(const std::string& path, BoardProfile* out, std::string* err);
// The settings of chip `chip`: the global ones overlaid by its section. Without a
// dspIdx of its own, chip k gets the global dspIdx + (k - 1): one cascade position
// per chip.
ChipProfile ProfileForChip(const BoardProfile& profile, uint32_t chip);
// A numeric setting, 0 when the profile leaves it out.
uint32_t ProfileWord(const ChipProfile& chip, const std::string& key);
