// hostemu: plays the host chip for dspmedia processes (see --help).
#include <cstdio>

#include "host/hostemu.h"
#include "host/options.h"

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  HostEmuOptions opts;
  std::string msg;
  int32_t r = ParseHostEmuOptions(argc, argv, &opts, &msg);
  if (r == 1) {
    std::fputs(msg.c_str(), stdout);
    return 0;
  }
  if (r != 0) {
    std::fprintf(stderr, "hostemu: %s\n", msg.c_str());
    return 2;
  }
  return RunHostEmu(opts);
}
