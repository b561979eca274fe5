/*
 * Decides which frames are enciphered and how many of their bytes, then runs the caller's cipher
 * over that span in place. Both encipher functions take their length from a span function and
 * share Apply; frame selection is separate, and the caller must ask for it first.
 */
#include "venc/pack/stream_aes.h"

namespace {

uint32_t Span(uint32_t n) {
  const uint32_t s = n & ~15u;
  return s < kAesMaxSpan ? s : kAesMaxSpan;
}

// An empty span returns 0 before the cipher is looked at, so a null cipher fails only when there
// is work.
int32_t Apply(uint8_t* p, uint32_t span, const uint8_t key[16], AesEcbFn cipher, void* ctx) {
  if (span == 0) return 0;
  if (cipher == nullptr || cipher(ctx, key, p, p, span) != 0) return -1;
  return static_cast<int32_t>(span);
}

}  // namespace

uint32_t AesNalSpan(uint32_t len, uint32_t scLen) {
  // The second test also keeps len - scLen from wrapping below zero.
  if (len < kAesMinNal || len < scLen + 16) return 0;
  return Span(len - scLen);
}

uint32_t AesAudioSpan(uint32_t len) { return len < 16 ? 0 : Span(len); }

bool AesCloudSelects(const EncAesSetting& s, bool video, bool keyFrame) {
  if (video) return keyFrame && (s.streamBits & AES_KEY_FRAMES) && s.enable == 1;
  return (s.streamBits & AES_AUDIO) && (s.enable & 1);
}

bool AesRtpSelects(const EncAesSetting& s, bool keyFrame, uint32_t framesSinceKey) {
  if (s.enable != 1) return false;
  if (keyFrame) return (s.streamBits & AES_KEY_FRAMES) != 0;
  return (s.streamBits & AES_EVERY_FOURTH) && framesSinceKey % 4 == 0;
}

int32_t AesEncipherNal(uint8_t* nal, uint32_t len, uint32_t scLen, const uint8_t key[16],
                       AesEcbFn cipher, void* ctx) {
  return Apply(nal + scLen, AesNalSpan(len, scLen), key, cipher, ctx);
}

int32_t AesEncipherAudio(uint8_t* frame, uint32_t len, const uint8_t key[16], AesEcbFn cipher,
                         void* ctx) {
  return Apply(frame, AesAudioSpan(len), key, cipher, ctx);
}
