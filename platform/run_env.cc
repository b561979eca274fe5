/*
 * Reads the environment afresh on each call, so a changed variable takes effect at once.
 */
#include "platform/run_env.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

std::string RunDir() {
  const char* dir = std::getenv("DSPMEDIA_RUN");
  return (dir && *dir) ? dir : "/tmp/dspmedia-run";
}

std::string RunPath(const char* name) { return RunDir() + "/" + name; }

int32_t LocalChipId() {
  const char* s = std::getenv("DSPMEDIA_CHIP");
  if (!s || !*s) return 1;
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  // The whole text must be a number in range: "3x" and "32" both give 1.
  if (*end != '\0' || v < 0 || v > 31) return 1;
  return static_cast<int32_t>(v);
}

void AppendChipLog(const char* kind, const std::string& line) {
  std::string path = RunPath(("chip" + std::to_string(LocalChipId()) + "." + kind + ".log").c_str());
  // Opened and closed for each line; if opening fails, the line is dropped silently.
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

}  // namespace plat
