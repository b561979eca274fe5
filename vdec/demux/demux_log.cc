/*
 * Formats each line in a stack buffer, so a sink must copy what it keeps.
 */
#include "vdec/demux/demux_log.h"

#include <cstdio>

void DemuxLogf(const DemuxLogSink& sink, const char* fmt, ...) {
  if (sink.fn == nullptr) return;
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof(line), fmt, ap);
  va_end(ap);
  sink.fn(sink.user, line);
}
