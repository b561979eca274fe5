/*
 * Connects the PS demuxer to the decoder: it supplies the callbacks and the working memory, and
 * rewinds the input ring together with the demuxer.
 */
#include "vdec/dec_demux_glue.h"

#include <cstdio>
#include <cstdlib>

#include "core/wire/dsp_init_para.h"

namespace {

void PrintDemuxLine(void* /*user*/, const char* line) { fputs(line, stdout); }

}  // namespace

DemuxLogSink DecDemuxLog() { return {PrintDemuxLine, nullptr}; }

int32_t InitPsDemux(uint32_t chan, PsDemuxState** handle) {
  PsDemuxParam param{};
  param.chan = chan;
  param.callback = PsDemuxFrameCallback;
  param.log = DecDemuxLog();
  // This call fills in memSize, which the allocation below needs.
  if (PSDEMUX_GetMemSize(&param) != 1) {
    puts("PSDEMUX_GetMemSize  fail");
    return -1;
  }
  // The state holds pointers: 8-byte alignment whatever the heap gives.
  param.mem = aligned_alloc(8, (param.memSize + 7) & ~7u);
  if (!param.mem) {
    puts("not enough mem for demux buffer");
    return -1;
  }
  if (PSDEMUX_Create(&param, handle) != 1) {
    puts("PSDEMUX_Create failed");
    // After a failed create the memory still belongs to this function.
    free(param.mem);
    *handle = nullptr;
    return -1;
  }
  return 0;
}

void ResetDecDemux(DecInputState* s) {
  // The descriptor is optional, but its offsets must restart together with the ring's.
  if (s->desc) {
    s->desc->writeOff = 0;
    s->desc->readOff = 0;
  }
  s->in.ringRead = 0;
  s->in.ringWrite = 0;
  s->in.ringAvail = 0;
  PSDEMUX_Reset(s->psDemux);
}
