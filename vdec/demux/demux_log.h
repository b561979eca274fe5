// Optional log sink of the demultiplexer libraries.
//
// The libraries print nothing themselves: a context that carries a sink hands it one
// formatted line (the texts the service logs), and a context without one stays silent.
#pragma once

#include <cstdarg>

using DemuxLogFn = void (*)(void* user, const char* line);

struct DemuxLogSink {
  DemuxLogFn fn = nullptr;
  void* user = nullptr;
};

// Formats one line (at most 255 characters are kept) and hands it to the sink.
void DemuxLogf(const DemuxLogSink& sink, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
