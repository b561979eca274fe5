// The frame-ring side of the PS demultiplexer before the output path is built:
// logs its first payload and takes every payload.
#include <cstdio>

#include "vdec/dec_demux_glue.h"

__attribute__((weak)) int32_t PsDemuxFrameCallback(const PsDemuxFrame* frame, void* /*user*/) {
  static bool said = false;
  if (!said) {
    said = true;
    printf("PsDemuxFrameCallback: chan %u payloads not yet queued\n", frame ? frame->chan : 0);
  }
  return 0;
}
