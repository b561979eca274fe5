/*
 * Range checks that tell a plausible header from stray bytes; both only read h, which must hold
 * the full header.
 */
#include "vdec/demux/zev_header.h"

#include "core/wire/le.h"

int32_t CheckZevStreamHeader(const uint8_t* h) {
  const uint32_t format = wire::RdLe32(h + kZevShFormat);
  // Unsigned on purpose: a word below 4,096 wraps to a huge value and fails the upper bound, so
  // 4,095 is refused.
  const uint32_t kind = wire::RdLe32(h + kZevShVideoKind) - 4096;
  const uint32_t mode = wire::RdLe32(h + kZevShPictureMode);
  const uint32_t rate = wire::RdLe32(h + kZevShFrameRate);
  if (format != 4096 && format != 4097) return 0;
  // 4,096 + frames per second: below 4,096 would make a negative frame interval.
  if (rate < 4096 || rate > 4126) return 0;
  if (mode < 4097 || mode > 4103) return 0;
  return kind <= (format == 4096 ? 3u : 5u) ? 1 : 0;
}

int32_t CheckZevFrameHeader(const uint8_t* h) {
  const uint32_t type = wire::RdLe16(h + kZevFhType);
  return type >= 4097 && type <= 4103 && wire::RdLe32(h + kZevFhLength) <= kZevMaxFrameLen ? 1 : 0;
}
