// A small streaming JSON writer for summary.json: objects, arrays, numbers, strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class JsonOut {
 public:
  void BeginObject(const char* key = nullptr) { Open(key, '{'); }
  void EndObject() { Close('}'); }
  void BeginArray(const char* key = nullptr) { Open(key, '['); }
  void EndArray() { Close(']'); }
  void Num(const char* key, uint64_t v);
  void Int(const char* key, int64_t v);
  void Str(const char* key, const std::string& v);
  void Bool(const char* key, bool v);
  // The document so far (complete once every object and array is closed).
  const std::string& Text() const { return out_; }

  static std::string Escape(const std::string& s);

 private:
  void Open(const char* key, char bracket);
  void Close(char bracket);
  void Prefix(const char* key);

  std::string out_;
  std::vector<bool> first_;  // per open level: nothing written yet
};
