// The shell and /proc seam: commands the system would run through system() are
// recorded here and, on the PC, nothing is run.
#pragma once

#include <string>
#include <vector>

namespace plat {

// Records `cmd` (also into $DSPMEDIA_RUN/chip<N>.shell.log) and returns 0.
int ShellRun(const char* cmd);
// Every command recorded by this process, oldest first.
std::vector<std::string> ShellHistory();

}  // namespace plat
