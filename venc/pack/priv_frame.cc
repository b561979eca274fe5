/*
 * Packs a date into 32 bits, keeps the millisecond counts and writes the record header.
 * PrivMsAccumInit has to run before the first PrivMsAccumStep.
 */
#include "venc/pack/priv_frame.h"

#include "venc/pack/byte_io.h"

// Nothing is masked, so a field beyond its width spills into its neighbour. 2014-03-05 10:20:30
// gives 0x38CAA51E.
uint32_t PackDateTime(const PrivDateTime& t) {
  return (t.year - 2000) << 26 | t.month << 22 | t.day << 17 | t.hour << 12 | t.minute << 6 |
         t.second;
}

void PrivMsAccumInit(PrivMsAccum* a) {
  *a = PrivMsAccum{};
  // No real second equals 60, so the first frame of either accumulator starts at 0.
  a->lastSecond[0] = a->lastSecond[1] = 60;
  a->recordSecond = 60;
}

uint32_t PrivMsAccumStep(PrivMsAccum* a, uint32_t recordType, bool msSwitch, uint32_t second,
                         uint32_t deltaMs) {
  const int i = (recordType >= 33 && recordType <= 43) ? 1 : 0;
  if (msSwitch && second == a->lastSecond[i]) {
    a->acc[i] += deltaMs;
  } else {
    a->acc[i] = 0;
  }
  a->lastSecond[i] = second;
  a->recordSecond = second;
  return a->acc[i];
}

void FillPrivFrameHeader(uint8_t out[kPrivFrameHeaderSize], uint32_t recordType,
                         uint32_t length, uint32_t width, uint32_t height,
                         uint32_t packedDateTime, uint32_t ms) {
  pack::ByteWriter w(out, kPrivFrameHeaderSize);
  w.PutLe32(kPrivFrameMagic);
  w.PutLe32(recordType);
  w.PutLe32(length);
  w.Put8(width);
  w.Put8(width >> 8);
  w.Put8(height);
  w.Put8(height >> 8);
  w.PutLe32(packedDateTime);
  w.PutLe32(ms);
}
