// The stream AES rules: which frames are enciphered and which span of a NAL unit or an
// audio frame. The cipher itself (AES-128-ECB, the platform's) comes in as a callback so
// that these rules stay portable.
#pragma once

#include <cstddef>
#include <cstdint>

// Enciphers len bytes (a multiple of 16) from src to dst with the 16-byte key (src may be
// dst); returns 0 on success.
using AesEcbFn = int32_t (*)(void* ctx, const uint8_t key[16], const uint8_t* src,
                             uint8_t* dst, uint32_t len);

// The 48-byte AES setting of an encode record, as the host sends it.
struct EncAesSetting {
  uint32_t enable;  // 1 = on
  uint32_t streamBits;  // AesStreamBits
  uint32_t reserved[2];
  uint8_t key[16];  // AES-128 key
  uint8_t spare[16];
};
static_assert(sizeof(EncAesSetting) == 48);

enum AesStreamBits : uint32_t {
  AES_KEY_FRAMES = 0x1,
  AES_EVERY_FOURTH = 0x2,  // RTP: every fourth frame after a key frame
  AES_AUDIO = 0x8,
};

inline constexpr uint32_t kAesMaxSpan = 4096;
inline constexpr uint32_t kAesMinNal = 20;

// The enciphered span of a NAL unit of len bytes behind a start code of scLen bytes
// (4, or 3 for MPEG-4 video in RTP): from scLen on, the largest multiple of 16 of what
// follows, at most 4,096. 0 when the unit stays clear.
uint32_t AesNalSpan(uint32_t len, uint32_t scLen);
// The span of an audio frame, from byte 0.
uint32_t AesAudioSpan(uint32_t len);

// Which frames: the cloud-service PS enciphers key frames and audio; RTP key frames and,
// with AES_EVERY_FOURTH, frames a multiple of four after the last key frame.
bool AesCloudSelects(const EncAesSetting& s, bool video, bool keyFrame);
bool AesRtpSelects(const EncAesSetting& s, bool keyFrame, uint32_t framesSinceKey);

// Enciphers the span of a NAL unit (or audio frame with scLen 0 and audio set) in place.
// Returns the span enciphered (0: left clear) or a negative value when the cipher failed.
int32_t AesEncipherNal(uint8_t* nal, uint32_t len, uint32_t scLen, const uint8_t key[16],
                       AesEcbFn cipher, void* ctx);
int32_t AesEncipherAudio(uint8_t* frame, uint32_t len, const uint8_t key[16], AesEcbFn cipher,
                         void* ctx);
