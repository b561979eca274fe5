/*
 * Maps a camera's configured audio type or RTP payload type to one row of a codec table, and wraps
 * RTP AAC access units in ADTS headers. UpdateIpcAudioInfo drops a configured type that the
 * payload size contradicts, then fills the caller's info from the row that FindRow returns.
 * AacRtpToAdts works apart from that: it checks one unit, then appends it behind the bytes already
 * in the caller's buffer. Nothing is kept between calls except in the configuration and the fill
 * count that the caller passes in.
 */
#include "vdec/demux/ipc_audio.h"

#include <cstring>

#include "venc/pack/byte_io.h"

namespace {

constexpr uint32_t kAacRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                    22050, 16000, 12000, 11025, 8000,  7350};
constexpr uint32_t kAacDefaultIndex = 8;  // 16 kHz
constexpr uint32_t kAdtsHeaderLen = 7;
constexpr uint32_t kAdtsMaxFrame = 0x1FFF;
constexpr int32_t kNoPt = -1;

// One row of the codec table: matched by a configured type or by a payload type.
struct AudioRow {
  // A 0 is an empty slot: FindRow compares this column only for a nonzero type, so it cannot
  // match.
  uint32_t type[2];
  int32_t pt[2];
  uint32_t codec;
  uint32_t sampleRate;      // 0: the AAC rate of the configuration, else 16,000
  uint32_t defaultBitRate;  // used when the configuration gives none
  bool bitRateFixed;        // the bit rate is the default whatever the configuration says
  uint32_t frameLen;        // 0: bit rate / 200 (40 ms)
};

// AAC has two rows because the default bit rate depends on how it was found: 32,000 by configured
// type, 16,000 by payload type 97 or 104.
constexpr AudioRow kAudioRows[] = {
    {{AUDIO_CODEC_G711_U, 0}, {0, kNoPt}, AUDIO_CODEC_G711_U, 8000, 64000, true, 320},
    {{AUDIO_CODEC_G711_A, 0}, {8, kNoPt}, AUDIO_CODEC_G711_A, 8000, 64000, true, 320},
    {{AUDIO_CODEC_G722_1_ALT, AUDIO_CODEC_G722_1}, {9, 98}, AUDIO_CODEC_G722_1, 16000, 16000, true, 80},
    {{AUDIO_CODEC_AAC, 0}, {kNoPt, kNoPt}, AUDIO_CODEC_AAC, 0, 32000, false, 0},
    {{0, 0}, {97, 104}, AUDIO_CODEC_AAC, 0, 16000, false, 0},
    {{AUDIO_CODEC_G726_32, 0}, {103, kNoPt}, AUDIO_CODEC_G726_32, 8000, 32000, false, 0},
    {{AUDIO_CODEC_G726_16, 0}, {102, kNoPt}, AUDIO_CODEC_G726_16, 8000, 16000, false, 0},
};

bool FitsPayload(uint32_t type, uint32_t payloadLen) {
  if (type == AUDIO_CODEC_G722_1 || type == AUDIO_CODEC_G722_1_ALT) return payloadLen == 80;
  if (type == AUDIO_CODEC_G711_U || type == AUDIO_CODEC_G711_A) return payloadLen == 320;
  return true;
}

const AudioRow* FindRow(uint32_t type, uint32_t payloadType) {
  for (const AudioRow& r : kAudioRows) {
    if (type != 0 ? (r.type[0] == type || r.type[1] == type)
                  : (r.pt[0] == static_cast<int32_t>(payloadType) ||
                     r.pt[1] == static_cast<int32_t>(payloadType))) {
      return &r;
    }
  }
  return nullptr;
}

uint32_t AacIndexOf(uint32_t rate) {
  for (uint32_t i = 0; i < 13; ++i) {
    if (kAacRates[i] == rate) return i;
  }
  return kAacDefaultIndex;
}

}  // namespace

int32_t UpdateIpcAudioInfo(IpcAudioConfig* cfg, uint32_t payloadType, uint32_t payloadLen,
                           IpcAudioInfo* info, uint32_t* unknown) {
  // Done before the lookup, so the packet that exposes the mismatch is itself already resolved by
  // its payload type.
  if (cfg->audioType != 0 && !FitsPayload(cfg->audioType, payloadLen)) cfg->audioType = 0;
  const AudioRow* r = FindRow(cfg->audioType, payloadType);
  if (r == nullptr) {
    if (unknown != nullptr) *unknown = cfg->audioType != 0 ? cfg->audioType : payloadType;
    return 0;
  }
  info->audioCodec = r->codec;
  info->audioSampleRate =
      r->sampleRate != 0 ? r->sampleRate : (cfg->aacSampleRate != 0 ? cfg->aacSampleRate : 16000);
  info->audioBitRate =
      r->bitRateFixed || cfg->audioBitRate == 0 ? r->defaultBitRate : cfg->audioBitRate;
  // Needs audioBitRate set just above: 32,000 bit/s gives 160 bytes.
  info->audioFrameLen = r->frameLen != 0 ? r->frameLen : info->audioBitRate / 200;
  return 1;
}

uint32_t AacSampleRateOfIndex(uint32_t index) { return index <= 12 ? kAacRates[index] : 0; }

uint32_t AacSampleRate(uint8_t config0, uint8_t config1, const DemuxLogSink& log) {
  // The 4-bit index straddles the bytes: 0x11 0x90 gives 1 << 1 | 1 = 3, which is 48,000 Hz.
  uint32_t index = (config1 >> 7) | (config0 & 7u) << 1;
  if (index > 12) return 0;
  DemuxLogf(log, "aacAudioSpecificConfig config0:%x config1:%x samplingFrequencyIndex:%d\n",
            config0, config1, static_cast<int>(index));
  return kAacRates[index];
}

int32_t AacRtpToAdts(uint32_t chan, const uint8_t* p, uint32_t len, uint32_t sampleRate,
                     uint8_t* buf, uint32_t bufSize, uint32_t* fill, const DemuxLogSink& log) {
  // A zero-padded copy lets the error log print seven bytes even when the payload is shorter.
  uint8_t b[7] = {};
  if (len != 0) std::memcpy(b, p, len < 7 ? len : 7);
  // 00 10 says that the AU headers take 16 bits, so exactly one unit follows.
  if (len < 4 || p[0] != 0x00 || p[1] != 0x10) {
    DemuxLogf(log, "AAC audio header err chan:%d ||0x%x 0x%x 0x%x 0x%x 0x%x 0x%x 0x%x\n",
              static_cast<int>(chan), b[0], b[1], b[2], b[3], b[4], b[5], b[6]);
    return -1;
  }
  // The upper 13 bits are the size: 0x03 0x20 gives 96 + 4 = 100. The low 3 bits are dropped.
  const uint32_t au = static_cast<uint32_t>(p[2]) << 5 | p[3] >> 3;
  if (au != len - 4 || au + kAdtsHeaderLen > kAdtsMaxFrame) {
    DemuxLogf(log, "AAC audio dwAACLen err 0x%x 0x%x", au, len - 4);
    return -1;
  }
  const bool hasAdts = au >= 2 && p[4] == 0xFF && p[5] == 0xF1;
  if (hasAdts) DemuxLogf(log, "AAC audio inc ADTS header");
  const uint32_t total = au + (hasAdts ? 0 : kAdtsHeaderLen);
  // The first test keeps the subtraction from wrapping. An exact fit is dropped too, and only an
  // unchanged *fill shows the drop.
  if (*fill > bufSize || total >= bufSize - *fill) return 0;  // the buffer is full: drop it

  pack::ByteWriter w(buf + *fill, bufSize - *fill);
  if (!hasAdts) {
    const uint32_t frameLen = au + kAdtsHeaderLen;
    const uint32_t profile = 1;  // AAC LC (object type 2) - 1
    const uint32_t channels = 1;
    w.PutBe16(0xFFF1);  // sync, MPEG-4, layer 0, no CRC
    // A rate outside the table is written as index 8.
    w.Put8(profile << 6 | AacIndexOf(sampleRate) << 2 | channels >> 2);
    w.Put8((channels & 3) << 6 | frameLen >> 11);
    // The 13-bit length spans three bytes: 107 puts 0 in the byte before, 0x0D here and its last 3
    // bits in the next, 0x7F.
    w.Put8(frameLen >> 3);
    w.Put8((frameLen & 7) << 5 | 0x1F);  // buffer fullness 0x7FF, high 5 bits
    w.Put8(0xFC);                        // its low 6 bits, one raw data block
  }
  w.PutBytes(p + 4, au);
  *fill += static_cast<uint32_t>(w.Pos());
  return 0;
}
