// Where this run lives: the run folder and the local chip id, from the environment.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// $DSPMEDIA_RUN, or "/tmp/dspmedia-run" when unset.
std::string RunDir();
// $DSPMEDIA_RUN/<name>.
std::string RunPath(const char* name);
// $DSPMEDIA_CHIP, or 1 (the first further chip) when unset or not a number 0 to 31.
int32_t LocalChipId();
// Appends `line` and a newline to $DSPMEDIA_RUN/chip<N>.<kind>.log (N the local chip
// id): the stand-in's records of what the program asked for, read by tests.
void AppendChipLog(const char* kind, const std::string& line);

}  // namespace plat
