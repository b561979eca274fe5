// Shared pieces of the service fuzz targets: a reader of the input's fields, and the
// quiet process the service code runs in (its log lines go nowhere, no run folder).
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzzsvc {

// Takes little-endian fields and byte runs off the front of the input; past its end
// everything reads as zero.
struct Reader {
  const uint8_t* p;
  size_t n;
  bool Empty() const { return n == 0; }
  uint32_t U8() { return Take(1); }
  uint32_t U16() { return Take(2); }
  uint32_t U32() { return Take(4); }
  // Copies up to `len` bytes into `out` and returns how many there were.
  size_t Bytes(uint8_t* out, size_t len) {
    size_t k = len < n ? len : n;
    if (k) std::memcpy(out, p, k);
    p += k;
    n -= k;
    return k;
  }
  uint32_t Take(size_t k) {
    uint32_t v = 0;
    for (size_t i = 0; i < k && n; ++i, ++p, --n) v |= static_cast<uint32_t>(*p) << (8 * i);
    return v;
  }
};

// Called once from LLVMFuzzerInitialize: the service code prints a line for most
// inputs, and with no run folder the platform stand-in keeps everything in process.
inline void QuietProcess() {
  unsetenv("DSPMEDIA_RUN");
  setenv("DSPMEDIA_NO_RT", "1", 1);
  if (!std::getenv("FUZZ_SVC_LOG")) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  }
}

// A fresh folder from `prefix` under $FUZZ_RUN_DIR (the fuzz tools remove it
// afterwards, findings included) or /tmp; empty when it cannot be made.
inline std::string MakeRunFolder(const char* prefix) {
  const char* base = std::getenv("FUZZ_RUN_DIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) return {};
  return tmpl;
}

}  // namespace fuzzsvc
