/*
 * Passes the step name to MpiEnter and returns its result unchanged.
 */
#include "core/start_trace.h"

#include "platform/mpi_sys_calls.h"

int32_t StartTraceNote(const char* step) { return plat::MpiEnter(step); }
