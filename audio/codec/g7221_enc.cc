/*
 * Compresses PCM to G.722.1 frames, two a call. EncodeFrame windows the input with the previous
 * frame, scales and transforms it, codes the region powers, and lets Categorize propose a
 * quantiser per region. It then steps through the balance list, recoding one region at a time,
 * until the vectors fit the frame. The only signal state between frames is the previous input, so
 * frames must be encoded in order.
 */
#include "audio/codec/g7221_enc.h"

#include <cstring>

#include "audio/codec/g7221_basop.h"
#include "audio/codec/g7221_common.h"
#include "audio/codec/g7221_tables.h"

namespace {

using namespace g7221;
using namespace g7221_tab;

constexpr LibResult kErrArg = 0x80000000;
constexpr LibResult kErrChannels = 0x80000003;
constexpr LibResult kErrSampleRate = 0x80000004;
constexpr LibResult kErrRate = 0x80000007;
constexpr LibResult kErrMem = 0x80000009;

// hist is the previous frame's raw input. Create zeroes it, so the first frame overlaps with
// silence.
struct G722Enc {
  uint32_t bitRate;
  int16_t hist[kFrame];
};
static_assert(sizeof(G722Enc) <= kG722EncMemSize);

// Writes bits most significant first into F/16 little-endian words; bits past
// the frame are dropped (an over-long frame is truncated).
struct BitWriter {
  uint8_t* out;
  int total;
  int pos = 0;
  void Put(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (pos >= total) return;
      // Words are little-endian, so the first eight bits go to the second byte: position 0 is the
      // top bit of out[1], position 8 the top bit of out[0].
      const int word = pos / 16, bit = 15 - pos % 16;
      uint8_t& b = out[2 * word + (bit >= 8 ? 1 : 0)];
      const uint8_t m = static_cast<uint8_t>(1u << (bit % 8));
      b = static_cast<uint8_t>(((value >> i) & 1) ? b | m : b & ~m);
      ++pos;
    }
  }
};

// The coded vectors of one region.
struct RegionCode {
  int vectors = 0;
  uint32_t code[10];
  int16_t len[10];
  int bits = 0;
};

void CodeRegion(const int16_t* x, int c, int16_t p, RegionCode* rc) {
  // The scale is the inverse step times the inverse deviation, rounded and kept with two extra low
  // bits. Splitting it into inv and low keeps that precision in 16-bit products: scale 4097 gives
  // 1024 and 1, and coefficient 100 gives 102400 + 25 before the dead zone, hence level 12.
  int32_t a = L_mult(step_size_inverse_table[c], standard_deviation_inverse_table[p]);
  a = L_shr(L_add(L_shr(a, 1), 4096), 13);
  const int16_t low = static_cast<int16_t>(a & 3);
  const int16_t inv = extract_l(L_shr(a, 2));
  const int vd = vector_dimension[c], nv = number_of_vectors[c], kmax = max_bin[c];
  const CategoryTables& t = TablesOfCategory(c);
  rc->vectors = nv;
  rc->bits = 0;
  for (int v = 0; v < nv; ++v) {
    int32_t index = 0, signs = 0, nz = 0;
    for (int j = 0; j < vd; ++j) {
      const int16_t coef = x[v * vd + j];
      int16_t k = abs_s(coef);
      int32_t q = L_shr(L_mult(k, inv), 1);
      int16_t m = low16(L_mult(k, low));
      m = low16(m >> 1);
      m = low16(m + int_dead_zone_low_bits[c]);
      m = low16(m >> 2);
      q = L_add(L_add(q, int_dead_zone[c]), m);
      k = extract_l(L_shr(q, 13));
      if (k != 0) {
        ++nz;
        // Signs are gathered first coefficient on top, the order in which the decoder takes them.
        signs = signs * 2 + (coef > 0 ? 1 : 0);
        // A level above kmax would carry into the neighbouring digit of the index.
        if (k > kmax) k = static_cast<int16_t>(kmax);
      }
      // Packs the levels as digits in base kmax + 1: levels 1 and 2 with kmax 2 give 5.
      index = index * (kmax + 1) + k;
    }
    rc->len[v] = static_cast<int16_t>(t.bitcount[index] + nz);
    // The sign bits follow the code word directly, and the length counts both.
    rc->code[v] = (static_cast<uint32_t>(t.code[index]) << nz) | static_cast<uint32_t>(signs);
    rc->bits += rc->len[v];
  }
}

void EncodeFrame(G722Enc* e, const int16_t* x, uint8_t* out) {
  const int f = static_cast<int>(e->bitRate / 50);
  // Window with the previous frame.
  int16_t v[kFrame];
  const int16_t* w = samples_to_rmlt_window;
  for (int i = 0; i < kHalf; ++i)
    v[i] = round_fx(L_mult_mac(w[kHalf - 1 - i], e->hist[kHalf - 1 - i], w[kHalf + i], e->hist[kHalf + i]));
  for (int i = 0; i < kHalf; ++i)
    v[kHalf + i] = round_fx(L_mult_mac(w[kFrame - 1 - i], x[i], negate(w[i]), x[kFrame - 1 - i]));
  // Must follow the windowing, which still needs the old history.
  std::memcpy(e->hist, x, sizeof e->hist);

  // Magnitude normalisation.
  int16_t peak = 0;
  int32_t sum = 0;
  for (int16_t s : v) {
    const int16_t a = abs_s(s);
    if (a > peak) peak = a;
    sum = L_add(sum, a);
  }
  int16_t ms = 0;
  // Scales quiet frames up for precision in the transform. A peak of 1000 gives a = 18, which has
  // 10 spare bits, so ms is 4 and the peak becomes 16000. Silence gives a = 0 and the maximum, 9.
  if (peak < 14000) {
    const int16_t t = peak < 438 ? static_cast<int16_t>(peak + 1) : peak;
    const int16_t a = extract_l(L_shr(L_mult(t, 9587), 20));
    const int16_t k = norm_s(a);
    ms = k == 0 ? 9 : static_cast<int16_t>(k - 6);
  }
  // sum / 128 is 2.5 times the mean magnitude. A peak below that means energy spread over the
  // whole frame, so one bit of headroom is given back; ms can then reach -1 but no lower.
  if (peak < L_shr(sum, 7)) --ms;
  if (ms > 0)
    for (int16_t& s : v) s = shl(s, ms);
  else if (ms < 0)
    for (int16_t& s : v) s = shr(s, 1);

  DctForward(v);

  // Region powers.
  int16_t idx[kRegions];
  for (int r = 0; r < kRegions; ++r) {
    int32_t acc = 0;
    for (int j = 0; j < kRegionSize; ++j) acc = L_mac0(acc, v[r * kRegionSize + j], v[r * kRegionSize + j]);
    int16_t ps = 0;
    // These loops find the power of two in the energy: 2^20 ends at ps 5. The bound on ps ends the
    // second loop for a silent region, whose energy stays zero.
    while ((acc & 0x7FFF0000) != 0) {
      acc = L_shr(acc, 1);
      ++ps;
    }
    while (acc <= 32767 && ps >= -15) {
      acc = L_shl(acc, 1);
      --ps;
    }
    acc = L_shr(acc, 1);
    if (acc >= 28963) ++ps;
    // Scaling by 2^ms raised the energy by 2^(2 ms), which is taken out here so that the index
    // describes the unscaled signal.
    idx[r] = static_cast<int16_t>(ps - 2 * ms + 11);
  }
  // A rise of more than 11 cannot be coded, so the lower region is lifted: 0 before 15 becomes 4.
  // Going downwards lets a lift carry on to the regions below.
  for (int r = kRegions - 2; r >= 0; --r)
    if (idx[r] < idx[r + 1] - 11) idx[r] = static_cast<int16_t>(idx[r + 1] - 11);
  idx[0] = static_cast<int16_t>(idx[0] < -6 ? -6 : idx[0] > 24 ? 24 : idx[0]);
  for (int r = 1; r < kRegions; ++r) idx[r] = static_cast<int16_t>(idx[r] < -15 ? -15 : idx[r] > 24 ? 24 : idx[r]);

  std::memset(out, 0, static_cast<size_t>(f / 8));
  BitWriter bw{out, f};
  bw.Put(static_cast<uint32_t>(idx[0] + 7), 5);
  int envelope = 5;
  for (int r = 1; r < kRegions; ++r) {
    int32_t d = idx[r] - idx[r - 1];
    if (d < -12) d = -12;
    const int k = static_cast<int>(d + 12);
    // Stores the value the decoder will rebuild. After 12, a power of -3 is limited to a step of
    // -12 and becomes 0. Categorize and the quantiser must use this one.
    idx[r] = static_cast<int16_t>(idx[r - 1] + k - 12);
    const int n = differential_region_power_bits[r * 24 + k];
    bw.Put(differential_region_power_codes[r * 24 + k], n);
    envelope += n;
  }
  // The 4 bits are the control field written later. The result must equal the decoder's remaining
  // count at the same point.
  const int16_t avail = static_cast<int16_t>(f - envelope - 4);

  int16_t cat[kRegions], bal[kCtrlPossibilities - 1];
  Categorize(idx, avail, cat, bal);

  for (int r = 0; r < kRegions; ++r) {
    idx[r] = static_cast<int16_t>(idx[r] + 2 * ms + 24);
    // Brings large indices down to 40 or less, shifting the coefficients to match: index 45 gives
    // n = 3 and index 39.
    const int16_t n = shr(static_cast<int16_t>(idx[r] - 39), 1);
    if (n > 0) {
      for (int j = 0; j < kRegionSize; ++j) {
        int16_t& c = v[r * kRegionSize + j];
        c = extract_l(L_shr(L_shr(L_add(L_shl(c, 16), 32768), n), 16));
      }
      idx[r] = static_cast<int16_t>(idx[r] - 2 * n);
    }
  }

  RegionCode rc[kRegions];
  auto recode = [&](int r) {
    if (cat[r] < 7)
      CodeRegion(v + r * kRegionSize, cat[r], idx[r], &rc[r]);
    else
      rc[r] = RegionCode{};
  };
  int ctrl = 0;
  // Starts from the middle of the list, with seven regions already made coarser.
  for (; ctrl < 7; ++ctrl) ++cat[bal[ctrl]];
  int total = 0;
  for (int r = 0; r < kRegions; ++r) {
    recode(r);
    total += rc[r].bits;
  }
  // Spends spare bits on finer categories. The last step may overshoot, so the loop that makes
  // regions coarser has to come second.
  while (total < avail && ctrl > 0) {
    const int r = bal[--ctrl];
    --cat[r];
    total -= rc[r].bits;
    recode(r);
    total += rc[r].bits;
  }
  while (total > avail && ctrl < 15) {
    const int r = bal[ctrl++];
    ++cat[r];
    total -= rc[r].bits;
    recode(r);
    total += rc[r].bits;
  }
  bw.Put(static_cast<uint32_t>(ctrl), 4);
  // Vectors go out from the lowest region up. If they are still too long at ctrl 15, the writer
  // drops the end; otherwise the rest is filled with ones, which the decoder checks.
  for (int r = 0; r < kRegions; ++r)
    for (int k = 0; k < rc[r].vectors; ++k) bw.Put(rc[r].code[k], rc[r].len[k]);
  while (bw.pos < f) bw.Put(1, 1);
}

}  // namespace

LibResult ZEV_G722ENC_GetMemSize(const G722EncParam*, CodecMemTab* memtab) {
  if (!memtab) return kErrArg;
  memtab->base = nullptr;
  memtab->size = kG722EncMemSize;
  memtab->alignment = 128;
  return kLibOk;
}

LibResult ZEV_G722ENC_GetInFrameSize(uint32_t* bytes) {
  if (!bytes) return kErrArg;
  *bytes = 2 * kFrame * sizeof(int16_t);
  return kLibOk;
}

// The order of the checks decides which error is returned when several arguments are wrong. A null
// base is an error here, unlike in the decoder's Create.
LibResult ZEV_G722ENC_Create(const G722EncParam* param, CodecMemTab* memtab, void** handle) {
  if (!param || !memtab || !memtab->base || !handle) return kErrArg;
  const uint32_t r = param->bitRate;
  if (r != 16000 && r != 24000 && r != 32000) return kErrRate;
  if (param->channels != 1) return kErrChannels;
  if (param->sampleRate != 16000) return kErrSampleRate;
  // The state fills the requested block: a shorter one would be overrun.
  if (memtab->size < kG722EncMemSize) return kErrMem;
  G722Enc* e = StateIn<G722Enc>(memtab->base, memtab->size);
  if (!e) return kErrArg;
  std::memset(memtab->base, 0, kG722EncMemSize);
  e->bitRate = r;
  *handle = e;
  return kLibOk;
}

LibResult ZEV_G722ENC_Encode(void* handle, G722EncIo* io) {
  if (!handle || !io || !io->in || !io->out) return kErrArg;
  G722Enc* e = static_cast<G722Enc*>(handle);
  const uint32_t frameBytes = e->bitRate / 400;
  for (int k = 0; k < 2; ++k) {
    EncodeFrame(e, io->in + k * kFrame, io->out + k * frameBytes);
    // Adds to outLen, so the caller sets it to zero beforehand unless it wants a running total.
    io->outLen += frameBytes;
  }
  return kLibOk;
}
