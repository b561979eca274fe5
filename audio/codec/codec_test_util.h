// Test helpers of the codec tests: vector files and instances in test-owned blocks.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string CodecVectorPath(const std::string& name) {
  return std::string(DSP_SOURCE_DIR) + "/tests/data/" + name;
}

inline std::vector<uint8_t> ReadBytes(const std::string& name) {
  std::ifstream f(CodecVectorPath(name), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Little-endian 16-bit samples.
inline std::vector<int16_t> ReadPcm(const std::string& name) {
  const std::vector<uint8_t> b = ReadBytes(name);
  std::vector<int16_t> s(b.size() / 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(b[2 * i] | b[2 * i + 1] << 8);
  return s;
}

// A 128-byte aligned block for an instance.
struct CodecBlock {
  explicit CodecBlock(uint32_t size) : storage(size + 128) {}
  void* base() {
    const uintptr_t p = reinterpret_cast<uintptr_t>(storage.data());
    return storage.data() + ((128 - p % 128) % 128);
  }
  std::vector<uint8_t> storage;
};
