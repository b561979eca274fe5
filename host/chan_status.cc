/*
 * Decodes a channel status body into records and prints a record as one log line. The decoder
 * checks the head, then the channel range, then the length, and fills `out` after all three have
 * passed.
 */
#include "host/chan_status.h"

#include <cstdio>

#include "core/wire/le.h"

int32_t DecodeChanStatus(const uint8_t* body, uint32_t len, ChanStatusMsg* out, std::string* err) {
  if (len < kChanStatusHead) {
    *err = "channel status of " + std::to_string(len) + " bytes has no channel range";
    return -1;
  }
  uint32_t first = wire::RdLe32(body), last = wire::RdLe32(body + 4);
  // This must come before the size is computed: for 0 to 0xFFFFFFFF, last - first + 1 would wrap
  // to 0.
  if (first > last || last > kChanStatusMaxChan) {
    *err = "channel status for channels " + std::to_string(first) + " to " + std::to_string(last) +
           " is not a range of channels 0 to " + std::to_string(kChanStatusMaxChan);
    return -1;
  }
  // Channels 4 to 7 need 8 + 4 * 176 = 712 bytes. A longer body is accepted and its tail ignored.
  uint64_t need = kChanStatusHead + static_cast<uint64_t>(last - first + 1) * sizeof(ChanStatusRec);
  if (len < need) {
    *err = "channel status for channels " + std::to_string(first) + " to " + std::to_string(last) + " needs " +
           std::to_string(need) + " bytes, got " + std::to_string(len);
    return -1;
  }
  out->first = first;
  out->last = last;
  out->recs.assign(last - first + 1, ChanStatusRec{});
  // Word 2 of the second record is read at 8 + 176 + 8 = 192.
  for (uint32_t i = 0; i < out->recs.size(); ++i)
    for (uint32_t w = 0; w < 44; ++w)
      out->recs[i].word[w] = wire::RdLe32(body + kChanStatusHead + i * sizeof(ChanStatusRec) + 4 * w);
  return 0;
}

std::string DescribeChanStatus(uint32_t chan, const ChanStatusRec& r) {
  const uint32_t* w = r.word;
  char text[320];
  // The word indices are not in sequence: the fourth bit rate is word 35 and the third frame rate
  // word 36.
  std::snprintf(text, sizeof(text),
                "chan %u: signal %u std %u input std %u sdi %u bit rates %u/%u/%u/%u frame rates %u/%u/%u input fps "
                "%u cover %u buffers %u/%u/%u/%u",
                chan, w[0], w[1], w[2], w[3], w[20], w[21], w[22], w[35], w[23], w[24], w[36], w[25], w[38], w[39],
                w[40], w[41], w[42]);
  return text;
}
