// dspmedia: the media program of a further chip of the cascade.
#include <unistd.h>

#include <cstdio>

#include "core/msg_loop.h"

int main() {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  InitPciv(1);
  for (;;) sleep(5);
}
