/*
 * Turns profile text into a BoardProfile and works out one chip's settings from it.
 * ParseBoardProfile cuts the text into lines and hands each key = value pair to SetKey, which
 * writes into the settings that the latest section header selected. The board is built in a local
 * and moved to the caller after the last check, so a refused text leaves `out` as it was. Numbers
 * live in a map by key, which lets ProfileForChip lay a section over the global settings and see
 * which keys the section really set.
 */
#include "host/profile.h"

#include "host/board_file.h"
#include "host/profile_fields.h"
#include "host/text_util.h"

namespace {

std::string LineErr(uint32_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// "reserved[N]" with N below 18.
bool IsReservedKey(std::string_view key) {
  constexpr std::string_view kPrefix = "reserved[";
  // An empty key fails the prefix test first, so back() is not reached on it. A key that passes
  // both tests has at least ten characters, so the length below cannot wrap: "reserved[17]" gives
  // 12 - 9 - 1 = 2 digits.
  if (key.substr(0, kPrefix.size()) != kPrefix || key.back() != ']') return false;
  uint32_t n = 0;
  return ParseU32(key.substr(kPrefix.size(), key.size() - kPrefix.size() - 1), &n) && n < kProfileReservedWords;
}

// One "key = value" line into `chip` (or the board-wide settings).
bool SetKey(std::string_view key, std::string_view value, const std::string& baseDir, bool global,
            BoardProfile* board, ChipProfile* chip, std::string* why) {
  if (key == "name" || key == "chips") {
    if (!global) {
      *why = std::string(key) + " belongs before the first [chip N]";
      return false;
    }
    if (key == "name") {
      board->name = std::string(value);
      return true;
    }
    uint32_t n = 0;
    if (!ParseU32(value, &n) || n < 1 || n > kProfileMaxChips) {
      *why = "chips must be 1 to 31";
      return false;
    }
    board->chips = n;
    return true;
  }
  if (key == "fonts") {
    if (value != "unifont" && value != "none") {
      *why = "fonts must be unifont or none";
      return false;
    }
    chip->fonts = std::string(value);
    return true;
  }
  if (key == "unifont") {
    chip->unifontPath = JoinPath(baseDir, std::string(value));
    return true;
  }
  if (key == "board") {
    // Board lines add up in file order; for the other keys a repeated line replaces the earlier
    // value.
    chip->boardLines.push_back(BoardLineWithPaths(value, baseDir));
    return true;
  }
  if (key == "vinprobe") {
    // One word, handed to the tool as it stands: the tool judges it.
    if (SplitWords(value).size() != 1) {
      *why = "vinprobe takes one word, the GPIO type";
      return false;
    }
    chip->vinprobe = std::string(value);
    return true;
  }
  if (key == "chanParamFile") {
    chip->chanParamFile = JoinPath(baseDir, std::string(value));
    return true;
  }
  if (key == "reserved") {
    std::vector<std::string_view> words = SplitWords(value);
    if (words.empty() || words.size() > kProfileReservedWords) {
      *why = "reserved takes 1 to 18 words";
      return false;
    }
    for (size_t i = 0; i < words.size(); ++i) {
      uint32_t v = 0;
      if (!ParseU32(words[i], &v)) {
        *why = "bad number '" + std::string(words[i]) + "'";
        return false;
      }
      // Stored under the same key as a single "reserved[N]" line, so the later of the two wins.
      // "reserved = 1 2 3" sets words 0 to 2 and leaves the others alone.
      chip->words["reserved[" + std::to_string(i) + "]"] = v;
    }
    return true;
  }
  const ProfileField* f = FindProfileField(key);
  if (!f && !IsReservedKey(key)) {
    *why = "unknown key '" + std::string(key) + "'";
    return false;
  }
  uint32_t v = 0;
  if (!ParseU32(value, &v)) {
    *why = "bad number '" + std::string(value) + "'";
    return false;
  }
  // `f` is null for a reserved[N] key, which takes the full 32 bits.
  if (f && f->width == 1 && v > 0xFF) {
    *why = std::string(key) + " is one byte";
    return false;
  }
  chip->words[std::string(key)] = v;
  return true;
}

}  // namespace

int32_t ParseBoardProfile(const std::string& text, const std::string& baseDir, BoardProfile* out,
                          std::string* err) {
  BoardProfile board;
  ChipProfile* cur = &board.global;
  bool global = true;
  uint32_t lineNo = 0;
  size_t pos = 0;
  // `<=` lets a text that ends in a newline yield one last empty line, which is skipped. Without a
  // final newline, pos becomes size + 1 and the loop ends.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string_view line = Trim(StripComment(std::string_view(text).substr(pos, nl - pos)));
    pos = nl + 1;
    ++lineNo;
    if (line.empty()) continue;
    if (line.front() == '[') {
      // Cuts off the brackets: "[chip 3]" has 8 characters, so 6 are taken from index 1. Without a
      // closing bracket only one is cut, and the test below refuses the line.
      std::vector<std::string_view> w = SplitWords(line.substr(1, line.size() - (line.back() == ']' ? 2 : 1)));
      uint32_t id = 0;
      if (line.back() != ']' || w.size() != 2 || w[0] != "chip" || !ParseU32(w[1], &id) || id < 1 ||
          id > kProfileMaxChips) {
        *err = LineErr(lineNo, "a section is [chip N] with N from 1 to 31");
        return -1;
      }
      // A second header for the same chip reopens its section. Adding other chips to a std::map
      // does not move this entry, so the pointer stays good.
      cur = &board.perChip[id];
      global = false;
      continue;
    }
    // Only the first '=' splits the line; later ones belong to the value.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      *err = LineErr(lineNo, "expected key = value");
      return -1;
    }
    std::string why;
    if (!SetKey(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), baseDir, global, &board, cur, &why)) {
      *err = LineErr(lineNo, why);
      return -1;
    }
  }
  // Even a section without keys has an entry here, so "[chip 2]" alone is refused while chips is
  // still at its default of 1.
  for (const auto& [id, chip] : board.perChip) {
    (void)chip;
    if (id > board.chips) {
      *err = "[chip " + std::to_string(id) + "] is beyond chips = " + std::to_string(board.chips);
      return -1;
    }
  }
  *out = std::move(board);
  return 0;
}

int32_t LoadBoardProfile(const std::string& path, BoardProfile* out, std::string* err) {
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    *err = "cannot read " + path;
    return -1;
  }
  if (ParseBoardProfile(text, DirOf(path), out, err) != 0) {
    *err = path + ": " + *err;
    return -1;
  }
  return 0;
}

ChipProfile ProfileForChip(const BoardProfile& profile, uint32_t chip) {
  ChipProfile r = profile.global;
  if (r.fonts.empty()) r.fonts = "unifont";
  if (r.unifontPath.empty()) r.unifontPath = kDefaultUnifont;
  // Set before the section is laid over it, so a dspIdx in the section wins. With a global dspIdx
  // of 1, chip 3 gets 1 + 2 = 3.
  r.words["dspIdx"] = ProfileWord(profile.global, "dspIdx") + (chip > 0 ? chip - 1 : 0);
  auto it = profile.perChip.find(chip);
  if (it == profile.perChip.end()) return r;
  for (const auto& [k, v] : it->second.words) r.words[k] = v;
  // An empty text means "not set", so a section can replace a global text but not clear it. Board
  // lines are replaced as a whole, not joined.
  if (!it->second.fonts.empty()) r.fonts = it->second.fonts;
  if (!it->second.unifontPath.empty()) r.unifontPath = it->second.unifontPath;
  if (!it->second.chanParamFile.empty()) r.chanParamFile = it->second.chanParamFile;
  if (!it->second.boardLines.empty()) r.boardLines = it->second.boardLines;
  if (!it->second.vinprobe.empty()) r.vinprobe = it->second.vinprobe;
  return r;
}

uint32_t ProfileWord(const ChipProfile& chip, const std::string& key) {
  auto it = chip.words.find(key);
  return it == chip.words.end() ? 0 : it->second;
}
