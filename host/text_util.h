// Small text helpers shared by the profile and script parsers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The value of one hexadecimal digit, or -1.
int HexDigit(char c);
// A decimal or 0x-hexadecimal unsigned 32-bit number; false for anything else.
bool ParseU32(std::string_view s, uint32_t* out);
std::string_view Trim(std::string_view s);
// Words separated by blanks.
std::vector<std::string_view> SplitWords(std::string_view s);
// The line without a '#' comment.
std::string_view StripComment(std::string_view line);
// Whole file into `out`; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* out);
// `path` as is when absolute, else under `baseDir`.
std::string JoinPath(const std::string& baseDir, const std::string& path);
// The folder part of a path ("." without one).
std::string DirOf(const std::string& path);
