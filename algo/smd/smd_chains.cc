// Candidate chains of blobs over the seed window, and the one new target a frame.
#include <cstring>

#include "algo/smd/smd_box.h"
#include "algo/smd/smd_track.h"

namespace {

// A centre this far outside the picture keeps a used ring blob from overlapping later ones.
constexpr int16_t kPoisoned = -10000;

const SmdBlob& Newest(const SmdTracker* tr, const SmdChain& c) { return tr->ring[c.ref[0]]; }

// Moves last frame's blob into the history, newest first, and clears cur to mean "no blob yet this
// frame". Capping len at window - 1 lets one more blob complete the window, also after the window
// setting was reduced.
void AgeChains(SmdTracker* tr, int window) {
  for (uint32_t i = 0; i < tr->chain_count; ++i) {
    SmdChain& c = tr->chain[i];
    if (c.cur >= 0) {
      std::memmove(&c.ref[1], &c.ref[0], sizeof(c.ref[0]) * (kSmdChainRefs - 1));
      c.ref[0] = c.cur;
      if (c.len < kSmdChainRefs) ++c.len;
    }
    if (c.len > window - 1) c.len = static_cast<uint16_t>(window - 1);
    c.cur = -1;
  }
}

// Pixel counts may differ by a factor of two at most, limits included: 100 goes with 50 to 200.
bool SizeCompatible(const SmdBlob& newest, const SmdBlob& b) {
  return 2 * newest.pixels >= b.pixels && newest.pixels <= 2 * b.pixels;
}

void Extend(SmdTracker* tr, int16_t ri) {
  const SmdBlob& b = tr->ring[ri];
  // Copies made in this loop are appended, and this bound keeps them from being matched against
  // the same blob again.
  const uint32_t before = tr->chain_count;
  bool extended = false;
  for (uint32_t i = 0; i < before; ++i) {
    SmdChain& c = tr->chain[i];
    // Length 0 marks a chain started earlier in this same frame; two blobs of one frame must not
    // be linked.
    if (c.len == 0) continue;
    const SmdBlob& nb = Newest(tr, c);
    if (!SmdOverlap(nb.cx, nb.cy, nb.hw, nb.hh, b.cx, b.cy, b.hw, b.hh) ||
        !SizeCompatible(nb, b))
      continue;
    extended = true;
    // The first matching blob continues the chain itself. A further one forks a copy with the same
    // history, so each possible path is judged on its own.
    if (c.cur < 0) {
      c.cur = ri;
    } else if (tr->chain_count < kSmdMaxChains) {
      SmdChain& copy = tr->chain[tr->chain_count++];
      copy = c;
      copy.cur = ri;
    }
  }
  if (!extended && tr->chain_count < kSmdMaxChains) {
    SmdChain& c = tr->chain[tr->chain_count++];
    c.len = 0;
    c.cur = ri;
  }
}

// Blob i of a chain that received this frame's blob: 0 is the newest.
const SmdBlob& ChainBlob(const SmdTracker* tr, const SmdChain& c, int i) {
  return tr->ring[i == 0 ? c.cur : c.ref[i - 1]];
}

// Deviation of the chain's centres from uniform motion between its ends, scaled by
// window - 1 (64-bit terms, each added in single precision).
float Deviation(const SmdTracker* tr, const SmdChain& c, int window) {
  const int64_t o = window - 1;
  const SmdBlob& nb = ChainBlob(tr, c, 0);
  const SmdBlob& ob = ChainBlob(tr, c, window - 1);
  float sum = 0.0f;
  for (int i = 0; i < window; ++i) {
    const SmdBlob& b = ChainBlob(tr, c, i);
    // Multiplying by o avoids a division. With window 5, ends at 20 and 12 and a middle blob at 17
    // instead of 16, ex = 4 * 17 - (80 - 16) = 4, adding 16 to the sum. The two ends always add 0.
    const int64_t ex = o * b.cx - (o * nb.cx + i * (ob.cx - nb.cx));
    const int64_t ey = o * b.cy - (o * nb.cy + i * (ob.cy - nb.cy));
    sum += static_cast<float>(ex * ex + ey * ey);
  }
  return sum;
}

uint32_t ClassFromMap(const SmdHandle* h, const SmdRect& r) {
  int up = 0, low = 0;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) {
      const uint8_t v = h->tracker->map[y * h->width + x];
      up += v > 128;
      low += v < 128;
    }
  const int area = (r.right - r.left + 1) * (r.bottom - r.top + 1);
  // The winning side must also cover more than a tenth of the box: 11 of 100 pixels pass, 10 do
  // not. Values of exactly 128 count for neither side, and a tie goes to 3.
  if (low > up && area < 10 * low) return 2;
  if (up >= low && area < 10 * up) return 3;
  return 1;
}

void CreateTarget(SmdHandle* h, SmdTrack& t, int slot, const SmdChain& c, int window) {
  const SmdTracker* tr = h->tracker;
  const SmdSettings& s = *h->settings;
  // Picks the point that is recorded along the path: the lower edge for 1, the upper edge for 2,
  // otherwise the centre.
  const int k = s.traj_point == 1 ? 1 : (s.traj_point == 2 ? -1 : 0);
  const SmdBlob& nb = ChainBlob(tr, c, 0);
  const SmdBlob& ob = ChainBlob(tr, c, window - 1);
  std::memset(&t, 0, sizeof t);
  t.id = ++h->tracker->id_counter;
  t.active = 1;
  t.seen = 1;
  t.slot = static_cast<uint16_t>(slot);
  t.blob = -1;
  // The seed box and the class come from the oldest blob, where the chain began, while position
  // and size come from the newest.
  const SmdRect seed = SmdClipBox(ob.cx, ob.cy, ob.hw, ob.hh, h->width, h->height);
  t.cls = ClassFromMap(h, seed);
  t.state = s.straight ? 1 : 3;
  t.cx = nb.cx;
  t.cy = nb.cy;
  t.hw = static_cast<uint16_t>(nb.hw);
  t.hh = static_cast<uint16_t>(nb.hh);
  t.mass = nb.pixels;
  t.shw = nb.hw;
  t.shh = nb.hh;
  t.last_x = t.prev_x = t.cx;
  t.last_y = t.prev_y = t.cy;
  SmdTrackHistory& hs = t.hist;
  for (int i = 0; i < window; ++i) {
    const SmdBlob& b = ChainBlob(tr, c, i);
    hs.pt[i][0] = b.cx;
    hs.pt[i][1] = static_cast<int16_t>(b.cy + k * b.hh);
  }
  hs.count = static_cast<uint16_t>(window);
  hs.c1 = hs.c2 = static_cast<uint16_t>(window - 1);
  hs.seed_left = static_cast<uint16_t>(seed.left);
  hs.seed_right = static_cast<uint16_t>(seed.right);
  hs.seed_top = static_cast<uint16_t>(seed.top);
  hs.seed_bottom = static_cast<uint16_t>(seed.bottom);
  hs.cls = t.cls;
  t.create_x = hs.pt[window - 1][0];
  t.create_y = hs.pt[window - 1][1];
  t.value16 = static_cast<uint16_t>(window + 10);
  SmdSeedModel(&t.model[0], hs.pt, window);
}

}  // namespace

void SmdNewTargets(SmdHandle* h) {
  SmdTracker* tr = h->tracker;
  const int window = h->settings->seed_window;
  AgeChains(tr, window);
  // A ring part is overwritten after kSmdRingFrames frames. Chains store indices, not copies, so
  // the window must not be longer than that.
  const int buf = static_cast<int>(tr->frame % kSmdRingFrames);
  ++tr->frame;
  tr->ring_count[buf] = 0;
  const SmdBlobList* bl = h->blobs;
  for (int b = 0; b < bl->count && tr->ring_count[buf] < kSmdRingBlobs; ++b) {
    const SmdBlob& blob = bl->blob[b];
    bool covered = false;
    for (int i = 0; i < kSmdMaxTargets && !covered; ++i) {
      const SmdTrack& t = h->targets[i];
      covered = t.active && t.seen &&
                SmdOverlap(t.cx, t.cy, t.hw, t.hh, blob.cx, blob.cy, blob.hw, blob.hh);
    }
    // Blobs overlapping a target seen in this frame feed no chain, which stops a tracked object
    // from seeding a second target.
    if (covered) continue;
    const auto ri = static_cast<int16_t>(buf * kSmdRingBlobs + tr->ring_count[buf]++);
    tr->ring[ri] = blob;
    Extend(tr, ri);
  }
  int chosen = -1;
  float best = 0.0f;
  for (uint32_t i = 0; i < tr->chain_count; ++i) {
    const SmdChain& c = tr->chain[i];
    // Only chains that got a blob now and fill the whole window compete; the smallest deviation
    // wins, and on a tie the earlier chain.
    if (c.cur < 0 || c.len + 1 != window) continue;
    const float d = Deviation(tr, c, window);
    if (chosen < 0 || d < best) {
      chosen = static_cast<int>(i);
      best = d;
    }
  }
  // Copied out because the removal below moves chains around, after which the index no longer
  // holds.
  SmdChain seed{};
  if (chosen >= 0) {
    seed = tr->chain[chosen];
    tr->chain[chosen].cur = -1;  // removed below with the chains that got no blob
  }
  for (uint32_t i = 0; i < tr->chain_count;) {
    if (tr->chain[i].cur < 0) {
      // The last chain fills the hole, so i stays put and that chain is tested next.
      tr->chain[i] = tr->chain[--tr->chain_count];
    } else {
      ++i;
    }
  }
  if (chosen < 0) return;
  for (int i = 0; i < kSmdMaxTargets; ++i) {
    if (h->targets[i].active) continue;
    // CreateTarget zeroes the whole slot, so these two are saved first and put back afterwards.
    const uint8_t attention = h->targets[i].attention;
    const uint32_t reportable = h->targets[i].reportable;
    CreateTarget(h, h->targets[i], i, seed, window);
    // The reportable flag and the attention level belong to the slot.
    h->targets[i].attention = attention;
    h->targets[i].reportable = reportable;
    break;
  }
  // Other chains may end in the same blob; they find no overlap next frame and are removed. This
  // happens even when no slot was free, so the chosen chain is spent either way.
  tr->ring[seed.cur].cx = kPoisoned;
  tr->ring[seed.cur].cy = kPoisoned;
}
