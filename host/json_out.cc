#include "host/json_out.h"

#include <cstdio>

std::string JsonOut::Escape(const std::string& s) {
  std::string r;
  for (unsigned char c : s) {
    switch (c) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\t': r += "\\t"; break;
      case '\r': r += "\\r"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof(buf), "\\u%04x", c);
          r += buf;
        } else {
          r += static_cast<char>(c);
        }
    }
  }
  return r;
}

void JsonOut::Prefix(const char* key) {
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
    out_ += '\n';
    out_.append(2 * first_.size(), ' ');
  }
  if (key) out_ += "\"" + Escape(key) + "\": ";
}

void JsonOut::Open(const char* key, char bracket) {
  Prefix(key);
  out_ += bracket;
  first_.push_back(true);
}

void JsonOut::Close(char bracket) {
  bool empty = first_.back();
  first_.pop_back();
  if (!empty) {
    out_ += '\n';
    out_.append(2 * first_.size(), ' ');
  }
  out_ += bracket;
  if (first_.empty()) out_ += '\n';
}

void JsonOut::Num(const char* key, uint64_t v) {
  Prefix(key);
  out_ += std::to_string(v);
}

void JsonOut::Int(const char* key, int64_t v) {
  Prefix(key);
  out_ += std::to_string(v);
}

void JsonOut::Str(const char* key, const std::string& v) {
  Prefix(key);
  out_ += "\"" + Escape(v) + "\"";
}

void JsonOut::Bool(const char* key, bool v) {
  Prefix(key);
  out_ += v ? "true" : "false";
}
