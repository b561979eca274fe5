/*
 * Turns packed G.726 code words into 16-bit linear samples, with the whole decoder living in a
 * memory block supplied by the caller. GetMemSize states the block, Create checks the parameters
 * and builds the state inside it, and Decode unpacks one frame and hands each code word to
 * DecodeOne. DecodeOne predicts the signal from its history, adds the dequantised difference, then
 * adapts that same history for the next word, so frames must arrive in stream order.
 */
#include "audio/codec/g726_dec.h"

#include <cstring>

#include "audio/codec/g726_tables.h"

namespace {

constexpr LibResult kErrArg = 0x80000000;
constexpr LibResult kErrRate = 0x80000007;
constexpr LibResult kErrFrame = 0x80000008;
constexpr LibResult kErrMem = 0x80000009;
// Unlike the errors above, the top bit is clear: the frame was merely short and the call can be
// repeated.
constexpr LibResult kNeedMore = 2;

// The standard's decoder state; the names follow its variables.
struct Adpcm {
  int32_t yl;
  int16_t yu, dms, dml, ap;
  int16_t a[2], b[6];
  int16_t dq[6];  // past quantised differences, floating format, newest first
  int16_t sr[2];  // past reconstructed signals, floating format, newest first
  int16_t pk[2];
  int16_t td;
};

struct G726Dec {
  uint32_t bits;
  uint32_t bytesPerFrame;
  uint32_t frameLen;
  Adpcm s;
};
static_assert(sizeof(G726Dec) <= kG726DecMemSize);

inline int16_t Low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// Zero is handled apart because __builtin_clz is undefined for it.
inline int32_t Nbits(int32_t m) { return m == 0 ? 0 : 32 - __builtin_clz(static_cast<uint32_t>(m)); }

void Reset(Adpcm* s) {
  *s = Adpcm{};
  // 34816 is 544 << 6, so the slow and the fast scale factor start out equal.
  s->yl = 34816;
  s->yu = 544;
  for (int16_t& v : s->dq) v = 32;
  for (int16_t& v : s->sr) v = 32;
}

// Coefficient (14 bits) times a floating-format word.
int16_t Fmult(int16_t an, int16_t f) {
  const int32_t mag = an > 0 ? an : (-an) & 0x1FFF;
  // Scales the magnitude to a 6-bit mantissa: 100 has 7 bits, so e = 1 and mant = 50.
  const int32_t e = Nbits(mag) - 6;
  const int32_t mant = mag == 0 ? 32 : (e >= 0 ? mag >> e : mag << -e);
  const int32_t we = e + ((f >> 6) & 15) - 13;
  const int32_t wm = (mant * (f & 63) + 48) >> 4;
  const int32_t r = we >= 0 ? (wm << we) & 0x7FFF : wm >> -we;
  return static_cast<int16_t>(((an ^ f) < 0) ? -r : r);
}

// Packs exponent and 6-bit mantissa: 100 gives e = 7, mantissa 50, word 498. Zero would get
// mantissa 0, so callers store 32 for it instead.
inline int16_t FloatOf(int32_t mag) {
  const int32_t e = Nbits(mag);
  return static_cast<int16_t>((e << 6) + ((mag << 6) >> e));
}

// Decodes one code word; returns the reconstructed signal.
int16_t DecodeOne(Adpcm* s, const G726Tables& t, uint32_t bits, uint32_t code) {
  // Signal estimate.
  int16_t sezi = 0;
  for (int i = 0; i < 6; ++i) sezi = Low16(sezi + Fmult(static_cast<int16_t>(s->b[i] >> 2), s->dq[i]));
  int16_t sei = Low16(sezi + Fmult(static_cast<int16_t>(s->a[1] >> 2), s->sr[1]));
  sei = Low16(sei + Fmult(static_cast<int16_t>(s->a[0] >> 2), s->sr[0]));
  const int16_t se = static_cast<int16_t>(sei >> 1);
  const int16_t sez = static_cast<int16_t>(sezi >> 1);

  // Scale factor.
  int32_t y;
  if (s->ap >= 256) {
    y = s->yu;
  } else {
    // Blends slow and fast factors by al / 64: y0 = 600, yu = 1000 and ap = 128 give al = 32 and y
    // = 800. The 63 makes negative products round towards zero too.
    const int32_t y0 = s->yl >> 6;
    const int32_t dif = s->yu - y0;
    const int32_t al = s->ap >> 2;
    y = dif > 0 ? y0 + ((dif * al) >> 6) : dif < 0 ? y0 + ((dif * al + 63) >> 6) : y0;
  }

  // Inverse quantiser: dq is sign and magnitude.
  const bool sign = (code >> (bits - 1)) & 1;
  const int16_t dql = Low16(t.dqln[code] + (y >> 2));
  int16_t dq;
  // A negative logarithm means magnitude zero, but the sign survives: -32768 is the sign bit
  // alone.
  if (dql < 0) {
    dq = sign ? static_cast<int16_t>(-32768) : 0;
  } else {
    // Back from the logarithm: dql = 1000 splits into exponent 7 and fraction 104, so dqt = 232
    // and m = 232.
    const int32_t dex = (dql >> 7) & 15;
    const int32_t dqt = 128 + (dql & 127);
    const int32_t m = (dqt << 7) >> (14 - dex);
    dq = Low16(sign ? m - 32768 : m);
  }

  // Reconstruction.
  const int32_t k = bits == 5 ? 0x7FFF : 0x3FFF;
  const int16_t sr = dq < 0 ? Low16(se - (dq & k)) : Low16(se + dq);
  const int16_t dqsez = Low16(sr + sez - se);

  // Scale factor adaptation and transition detection.
  const int32_t mag = dq & 0x7FFF;
  const int32_t yli = s->yl >> 15;
  const int32_t ylf = (s->yl >> 10) & 31;
  // The threshold is three quarters of the slow scale factor in linear form: the initial yl of
  // 34816 gives yli = 1, ylf = 2, thr = 68 and dqthr = 51.
  const int32_t thr = yli > 9 ? 31 << 10 : (32 + ylf) << yli;
  const int32_t dqthr = (thr + (thr >> 1)) >> 1;
  const bool tr = s->td == 1 && mag > dqthr;
  int32_t yu = Low16(y + ((t.wi[code] - y) >> 5));
  yu = yu < 544 ? 544 : yu > 5120 ? 5120 : yu;
  s->yu = static_cast<int16_t>(yu);
  // A leaky average that settles at 64 times yu: 34816 with yu = 544 stays where it is.
  s->yl = s->yl + yu + ((-s->yl) >> 6);

  // Predictor.
  const int16_t pk0 = dqsez < 0 ? 1 : 0;
  int16_t a2p = 0;
  if (tr) {
    s->a[0] = s->a[1] = 0;
    for (int16_t& v : s->b) v = 0;
  } else {
    const int16_t pks1 = pk0 ^ s->pk[0];
    a2p = Low16(s->a[1] - (s->a[1] >> 7));
    if (dqsez != 0) {
      // The sign agreement of the last two dqsez values picks the direction; the limits hold the
      // step to -256..255, as fa1 >> 5 would at ±8191.
      const int32_t fa1 = pks1 ? s->a[0] : -s->a[0];
      if (fa1 < -8191)
        a2p = Low16(a2p - 256);
      else if (fa1 > 8191)
        a2p = Low16(a2p + 255);
      else
        a2p = Low16(a2p + (fa1 >> 5));
      if (pk0 ^ s->pk[1]) {
        a2p = a2p <= -12160 ? -12288 : a2p >= 12416 ? 12288 : Low16(a2p - 128);
      } else {
        a2p = a2p <= -12416 ? -12288 : a2p >= 12160 ? 12288 : Low16(a2p + 128);
      }
    }
    s->a[1] = a2p;
    int32_t a1 = s->a[0] - (s->a[0] >> 8);
    if (dqsez != 0) a1 += pks1 == 0 ? 192 : -192;
    // Needs the new a2p, not the old one. As a2p stays within ±12288, lim is at least 3072 and the
    // clamp range is never empty.
    const int32_t lim = 15360 - a2p;
    a1 = a1 < -lim ? -lim : a1 > lim ? lim : a1;
    s->a[0] = Low16(a1);
    const int shift = bits == 5 ? 9 : 8;
    for (int i = 0; i < 6; ++i) {
      int32_t bi = s->b[i] - (s->b[i] >> shift);
      // Equal signs push the coefficient up, opposite signs down. This compares with the old
      // differences, so the delay lines may shift only afterwards.
      if (mag != 0) bi += static_cast<int16_t>(dq ^ s->dq[i]) >= 0 ? 128 : -128;
      s->b[i] = Low16(bi);
    }
  }

  // Delay lines.
  for (int i = 5; i > 0; --i) s->dq[i] = s->dq[i - 1];
  if (mag == 0)
    s->dq[0] = dq >= 0 ? 32 : -992;
  else
    s->dq[0] = Low16(FloatOf(mag) - (dq < 0 ? 1024 : 0));
  s->sr[1] = s->sr[0];
  // -32768 has its own branch: its magnitude needs exponent 16, which would carry into the sign
  // and turn -992 into 32.
  if (sr == 0)
    s->sr[0] = 32;
  else if (sr > 0)
    s->sr[0] = FloatOf(sr);
  else if (sr > -32768)
    s->sr[0] = Low16(FloatOf(-sr) - 1024);
  else
    s->sr[0] = -992;
  s->pk[1] = s->pk[0];
  s->pk[0] = pk0;

  // Tone detection and speed control.
  s->td = tr ? 0 : a2p < -11776 ? 1 : 0;
  const int32_t fi = t.fi[code];
  s->dms = Low16(s->dms + ((fi - s->dms) >> 5));
  s->dml = Low16(s->dml + ((Low16(fi << 2) - s->dml) >> 7));
  if (tr) {
    s->ap = 256;
  } else {
    // dml averages fi at four times the scale of dms, hence the shift. Quiet, tonal or unsteady
    // input drives ap towards 512 and the fast factor, the rest towards 0.
    const int32_t dev = (s->dms << 2) - s->dml;
    if (y < 1536 || s->td == 1 || (dev < 0 ? -dev : dev) >= (s->dml >> 3))
      s->ap = Low16(s->ap + ((512 - s->ap) >> 4));
    else
      s->ap = Low16(s->ap + ((-s->ap) >> 4));
  }
  return sr;
}

}  // namespace

LibResult ZEV_G726DEC_GetMemSize(const G726DecParam*, CodecMemTab* memtab) {
  if (!memtab) return kErrArg;
  memtab->base = nullptr;
  memtab->size = kG726DecMemSize;
  memtab->alignment = 128;
  return kLibOk;
}

LibResult ZEV_G726DEC_Create(const G726DecParam* param, CodecMemTab* memtab, void** handle) {
  if (!memtab || !memtab->base || !handle) return kErrArg;
  // The whole requested block: the state must never run past a shorter one.
  if (memtab->size < kG726DecMemSize) return kErrMem;
  if (!param) return kErrArg;
  const uint32_t r = param->bitRate;
  if (r != 16000 && r != 24000 && r != 32000 && r != 40000) return kErrRate;
  if (param->frameLen > kG726MaxFrame) return kErrFrame;
  G726Dec* d = StateIn<G726Dec>(memtab->base, memtab->size);
  if (!d) return kErrArg;
  std::memset(memtab->base, 0, kG726DecMemSize);
  d->bits = r / 8000;
  d->frameLen = param->frameLen ? param->frameLen : kG726MaxFrame;
  // Rounded up to whole bytes: 100 samples of 3 bits are 300 bits, so 38 bytes.
  d->bytesPerFrame = (d->bits * d->frameLen + 7) / 8;
  // A fresh instance starts from the standard's initial state.
  Reset(&d->s);
  *handle = d;
  return kLibOk;
}

LibResult ZEV_G726DEC_Decode(void* handle, G726DecIo* io) {
  if (!handle || !io || !io->in || !io->out) return kErrArg;
  G726Dec* d = static_cast<G726Dec*>(handle);
  if (d->frameLen < 1) return kErrFrame;
  // Returns before the reset flag is looked at, so a repeated call must set the flag again.
  if (io->inLen < d->bytesPerFrame) return kNeedMore;
  if (io->flags & kG726FlagReset) Reset(&d->s);
  const G726Tables& t = G726TablesFor(d->bits);
  uint32_t acc = 0;
  uint32_t have = 0;
  const uint8_t* p = io->in;
  const uint32_t mask = (1u << d->bits) - 1;
  for (uint32_t i = 0; i < d->frameLen; ++i) {
    // One byte is enough, as a code word has at most 5 bits. Padding left at the end of a frame is
    // dropped, because acc starts empty on each call.
    if (have < d->bits) {
      acc = (acc << 8) | *p++;
      have += 8;
    }
    have -= d->bits;
    const int32_t sr = DecodeOne(&d->s, t, d->bits, (acc >> have) & mask);
    // Twice the reconstructed signal, saturated where it leaves 16 bits.
    const int32_t v = 2 * sr;
    io->out[i] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
  }
  io->inUsed = d->bytesPerFrame;
  io->outLen = 2 * d->frameLen;
  return kLibOk;
}

uint32_t ZEV_G726DEC_GetVersion() { return LibVersionWord(0, 9, 9, 2011, 10, 13); }
