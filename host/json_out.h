// The JSON of summary.json: nlohmann's ordered document (keys in the order they are
// set) and its text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

using Json = nlohmann::ordered_json;

// Two-space indentation and a closing newline; bytes that are not UTF-8 (a path or a
// chip's text) become U+FFFD, so the document always parses.
std::string JsonText(const Json& j);
