// RTP AAC to ADTS into the channel's audio buffer, and the audio codec table.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vdec/demux/ipc_audio.h"

// Uses the first four bytes for the fill level, sample rate and codec settings and the rest as the
// RTP payload, copied to a vector of its exact size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  std::vector<uint8_t> payload(data + 4, data + size);
  std::vector<uint8_t> buf(kIpcAudioBufSize);
  // The modulus lets the fill start up to 15 bytes beyond the buffer size.
  uint32_t fill = (static_cast<uint32_t>(data[0]) << 8 | data[1]) % (kIpcAudioBufSize + 16);
  const uint32_t rate = AacSampleRate(data[2], data[3]);
  AacRtpToAdts(0, payload.data(), static_cast<uint32_t>(payload.size()), rate, buf.data(),
               kIpcAudioBufSize, &fill);
  IpcAudioConfig cfg{static_cast<uint32_t>(data[0]) << 8 | data[1], rate, data[3] * 1000u};
  IpcAudioInfo info{};
  uint32_t unknown = 0;
  UpdateIpcAudioInfo(&cfg, data[2] & 0x7F, static_cast<uint32_t>(payload.size()), &info, &unknown);
  return 0;
}
