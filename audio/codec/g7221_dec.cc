/*
 * Turns G.722.1 bits into PCM, two frames a call. DecodeFrame reads the region powers, derives
 * each region's category from them, decodes or noise-fills the coefficients, checks the frame,
 * then runs the inverse transform and overlap-adds the result with the half frame kept from last
 * time. The noise seed, the last good coefficients and that overlap live in G722Dec inside the
 * caller's block, so frames must be decoded in stream order with one handle per stream.
 */
#include <cstring>

#include "audio/codec/g7221_basop.h"
#include "audio/codec/g7221_common.h"
#include "audio/codec/g7221_dec.h"
#include "audio/codec/g7221_tables.h"

namespace {

using namespace g7221;
using namespace g7221_tab;

constexpr LibResult kErrArg = 0x80000000;
constexpr LibResult kErrRate = 0x80000007;
constexpr LibResult kErrMem = 0x80000009;
constexpr LibResult kNeedMore = 2;

// oldCoefs and oldMs hold the last good frame for one repeat. oldSamples is the second half of the
// last transform output, still waiting for its overlap.
struct G722Dec {
  uint32_t bitRate;
  uint32_t bytesPerCall;
  int16_t seed[4];
  int16_t oldMs;
  int16_t oldCoefs[kCodedCoefs];
  int16_t oldSamples[kHalf];
};
static_assert(sizeof(G722Dec) <= kG722DecMemSize);

// Reads a frame's bits, most significant first, from little-endian words.
struct BitReader {
  // The valid rates give 320, 480 or 640 bits, so at most 40 words are filled.
  BitReader(const uint8_t* p, int bits) : total(bits) {
    for (int i = 0; i < bits / 16; ++i) words[i] = static_cast<uint16_t>(p[2 * i] | p[2 * i + 1] << 8);
  }
  int16_t Bit() {
    if (pos >= total) return 1;  // past the frame: the fill value
    const int16_t b = static_cast<int16_t>((words[pos >> 4] >> (15 - (pos & 15))) & 1);
    ++pos;
    return b;
  }
  int16_t Bits(int n) {
    int16_t v = 0;
    for (int i = 0; i < n; ++i) v = static_cast<int16_t>(v << 1 | Bit());
    return v;
  }
  uint16_t words[40];
  int total;
  int pos = 0;
};

// Additive generator over four words. From seeds of 1 it yields 2, 3, 4, 5, 7. The number of calls
// made affects all later noise, so bad frames advance it too.
int16_t Rand(G722Dec* d) {
  int16_t w = low16(d->seed[0] + d->seed[3]);
  if (w < 0) w = static_cast<int16_t>(w + 1);
  d->seed[3] = d->seed[2];
  d->seed[2] = d->seed[1];
  d->seed[1] = d->seed[0];
  d->seed[0] = w;
  return w;
}

inline int16_t StdDevAt(int32_t pos) {
  return int_region_standard_deviation_table[pos < 0 ? 0 : pos > 63 ? 63 : pos];
}

// Fills a region's coefficients with noise: all of them (category 7) or only the zeros.
void NoiseFill(G722Dec* d, int16_t* x, int16_t sd, int c) {
  // Categories 5, 6 and 7 map to factors 0, 1 and 2; a lower category would index before the
  // table.
  const int16_t pos = mult(sd, noise_fill_factor[c == 7 ? 2 : c - 5]);
  const int16_t neg = negate(pos);
  for (int half = 0; half < 2; ++half) {
    // One random word serves ten coefficients, lowest bit first. A bit is used up only when a
    // coefficient is filled, so kept values do not shift the sequence.
    int16_t w = Rand(d);
    for (int j = 0; j < 10; ++j) {
      int16_t& v = x[half * 10 + j];
      if (c == 7 || v == 0) {
        v = (w & 1) ? pos : neg;
        w = shr(w, 1);
      }
    }
  }
}

// Decodes the vectors of one region; false when the frame's bits ran out.
bool DecodeRegion(BitReader& br, int16_t& left, int c, int16_t sd, int16_t* x) {
  const CategoryTables& t = TablesOfCategory(c);
  const int vd = vector_dimension[c], nv = number_of_vectors[c], kmax = max_bin[c];
  int16_t* out = x;
  for (int v = 0; v < nv; ++v) {
    int node = 0;
    // A positive entry is the next node; zero or a negative entry is a leaf holding the negated
    // vector index. The budget is tested before each bit because the reader itself never reports
    // the end.
    do {
      if (left <= 0) return false;
      node = t.tree[2 * node + br.Bit()];
      --left;
    } while (node > 0);
    int16_t index = static_cast<int16_t>(-node);
    int16_t digit[5];
    int nz = 0;
    // Undoes the encoder's base (kmax + 1) packing, last coefficient first. With kmax 2 and two
    // coefficients, index 5 gives digits 1 and 2.
    for (int j = vd - 1; j >= 0; --j) {
      const int16_t q = mult(index, max_bin_plus_one_inverse[c]);
      digit[j] = static_cast<int16_t>(index - q * (kmax + 1));
      index = q;
      nz += digit[j] != 0;
    }
    if (left < nz) return false;
    int32_t signs = 0, bit = 0;
    if (nz > 0) {
      signs = br.Bits(nz);
      left = static_cast<int16_t>(left - nz);
      // The first sign read belongs to the first nonzero coefficient, so the mask starts at the
      // top: 4 for three signs. A set bit means positive.
      bit = 1 << (nz - 1);
    }
    for (int j = 0; j < vd; ++j) {
      int16_t val = extract_l(L_shr(L_mult0(sd, mlt_quant_centroid[c * 16 + digit[j]]), 12));
      if (val != 0) {
        if ((signs & bit) == 0) val = negate(val);
        bit >>= 1;
      }
      *out++ = val;
    }
  }
  return true;
}

// One frame of F bits into 320 samples.
void DecodeFrame(G722Dec* d, const uint8_t* in, int16_t* pcm) {
  const int f = static_cast<int>(d->bitRate / 50);
  BitReader br(in, f);
  // Bits left in the frame, counted apart from the reader; it may go negative, which the checks
  // below use.
  int16_t left = static_cast<int16_t>(f);
  int16_t idx[kRegions];
  idx[0] = static_cast<int16_t>(br.Bits(5) - 7);
  left = static_cast<int16_t>(left - 5);
  for (int r = 1; r < kRegions; ++r) {
    int node = 0;
    do {
      // Each region has 23 tree nodes of two branches. The leaf's code, 0 to 23, stands for a step
      // of -12 to +11 from the region below.
      node = differential_region_power_decoder_tree[(r * 23 + node) * 2 + br.Bit()];
      --left;
    } while (node > 0);
    idx[r] = static_cast<int16_t>(idx[r - 1] - node - 12);
  }
  int16_t sum = 0, imax = 0;
  for (int r = 0; r < kRegions; ++r) {
    const int16_t i = static_cast<int16_t>(idx[r] + 24);
    if (i > imax) imax = i;
    sum = add(sum, StdDevAt(i));
  }
  // Picks the scale for the transform, from 9 down to -1. Halving the sum goes with two index
  // steps, since two steps double the deviation. A sum of 100 with imax 20 halves four times to 6,
  // giving ms 5.
  int16_t ms = 9;
  while (ms >= 0 && (sum >= 8 || imax > 28)) {
    --ms;
    sum = shr(sum, 1);
    imax = static_cast<int16_t>(imax - 2);
  }
  int16_t sd[kRegions];
  for (int r = 0; r < kRegions; ++r) sd[r] = StdDevAt(idx[r] + 24 + 2 * ms);

  const int16_t ctrl = br.Bits(4);
  left = static_cast<int16_t>(left - 4);
  int16_t cat[kRegions], bal[kCtrlPossibilities - 1];
  // Must see the same powers and bit count as the encoder's call, or the categories differ and the
  // rest of the frame is misread.
  Categorize(idx, left, cat, bal);
  // ctrl is at most 15, the length of bal. Each step moves one region to a coarser category.
  for (int k = 0; k < ctrl; ++k) ++cat[bal[k]];

  int16_t x[kFrame] = {};
  bool outOfBits = false;
  for (int r = 0; r < kRegions; ++r) {
    int c = cat[r];
    int16_t* rx = x + r * kRegionSize;
    // When the bits run out, this region and all later ones become pure noise; category 7
    // overwrites whatever this region had already decoded.
    if (c < 7 && !outOfBits && !DecodeRegion(br, left, c, sd[r], rx)) {
      outOfBits = true;
      for (int k = r + 1; k < kRegions; ++k) cat[k] = 7;
    }
    if (outOfBits && c < 7) c = 7;
    if (c >= 5) NoiseFill(d, rx, sd[r], c);
  }
  // A code cut off with nothing left takes the count to -1, which the check below can see.
  if (outOfBits) --left;

  int flag = 0;
  // The encoder pads with ones, so a zero in the tail marks a bad frame. It also raises ctrl until
  // the frame fits, so an overrun is legitimate only at ctrl 15.
  if (left > 0) {
    for (int i = 0; i < left; ++i)
      if (br.Bit() == 0) flag = 1;
  } else if (ctrl < 15 && left < 0) {
    flag |= 2;
  }
  for (int r = 0; r < kRegions; ++r)
    if (idx[r] + 7 > 31 || idx[r] + 7 < -8) flag |= 4;

  // A bad frame replays the last good coefficients with their scale, then clears them, so a second
  // bad frame in a row decodes to silence.
  if (flag) {
    std::memcpy(x, d->oldCoefs, sizeof d->oldCoefs);
    std::memset(d->oldCoefs, 0, sizeof d->oldCoefs);
    ms = d->oldMs;
    d->oldMs = 0;
  } else {
    std::memcpy(d->oldCoefs, x, sizeof d->oldCoefs);
    d->oldMs = ms;
  }
  std::memset(x + kCodedCoefs, 0, (kFrame - kCodedCoefs) * sizeof(int16_t));

  int16_t y[kFrame];
  DctInverse(x, y);
  if (ms > 0)
    for (int16_t& v : y) v = shr(v, ms);
  else if (ms < 0)
    for (int16_t& v : y) v = shl(v, static_cast<int16_t>(-ms));
  const int16_t* w = rmlt_to_samples_window;
  int16_t* old = d->oldSamples;
  // The saved half must be read before the copy below replaces it.
  for (int i = 0; i < kHalf; ++i) {
    pcm[i] = round_fx(L_shl_sat(L_mult_mac(w[i], y[kHalf - 1 - i], w[kFrame - 1 - i], old[i]), 2));
    pcm[kHalf + i] =
        round_fx(L_shl_sat(L_mult_mac(w[kHalf + i], y[i], negate(w[kHalf - 1 - i]), old[kHalf - 1 - i]), 2));
  }
  std::memcpy(old, y + kHalf, kHalf * sizeof(int16_t));
  // Output keeps 14 significant bits: 7 becomes 4 and -1 becomes -4.
  for (int i = 0; i < kFrame; ++i) pcm[i] = static_cast<int16_t>(pcm[i] & ~3);
}

bool ValidRate(uint32_t r) { return r == 16000 || r == 24000 || r == 32000; }

}  // namespace

LibResult ZEV_G722DEC_GetMemSize(const G722DecParam*, CodecMemTab* memtab) {
  if (!memtab) return kErrArg;
  memtab->base = nullptr;
  memtab->size = kG722DecMemSize;
  memtab->alignment = 128;
  return kLibOk;
}

LibResult ZEV_G722DEC_Create(const G722DecParam* param, CodecMemTab* memtab, void** handle) {
  if (!param || !memtab || !handle) return kErrArg;
  if (memtab->size < kG722DecMemSize) return kErrMem;
  if (!ValidRate(param->bitRate)) return kErrRate;
  // Reports 0 and leaves the handle untouched when the caller has supplied no block.
  if (!memtab->base) return 0;
  G722Dec* d = StateIn<G722Dec>(memtab->base, memtab->size);
  if (!d) return kErrArg;
  std::memset(memtab->base, 0, kG722DecMemSize);
  d->bitRate = param->bitRate;
  d->bytesPerCall = 2 * param->bitRate / 400;
  // All-zero seeds would make the generator return zero for ever.
  for (int16_t& s : d->seed) s = 1;
  *handle = d;
  return kLibOk;
}

LibResult ZEV_G722DEC_Decode(void* handle, G722DecIo* io) {
  if (!handle || !io || !io->in || !io->out) return kErrArg;
  G722Dec* d = static_cast<G722Dec*>(handle);
  // Short input returns before the state or the results change, so the caller can retry with more
  // bytes.
  if (io->inLen < d->bytesPerCall) return kNeedMore;
  const uint32_t frameBytes = d->bytesPerCall / 2;
  DecodeFrame(d, io->in, io->out);
  DecodeFrame(d, io->in + frameBytes, io->out + kFrame);
  io->inUsed = d->bytesPerCall;
  io->outLen = 2 * kFrame * sizeof(int16_t);
  return kLibOk;
}

uint32_t ZEV_G722DEC_GetVersion() { return LibVersionWord(2, 1, 0, 2011, 10, 13); }
