/*
 * Gives the first chip its stream rings and later saves what they hold to files. AllocStreamPools
 * writes each ring's base and size into the chip's DspInitPara; PoolFramesSoFar and
 * ReadStreamPools find that block again in shared memory through FirstChipPara. ReadStreamPools
 * checks each descriptor, unrolls its ring with RingSpan, writes the files and returns one entry
 * per stream for the summary. It moves no read position, so reading twice can return the same
 * data. For other chips these calls do nothing and report no error.
 */
#include "host/stream_pools.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "core/dsp_init_para.h"
#include "core/wire/le.h"
#include "platform/physmem.h"

namespace {

// `off` is a byte offset, so 24 reads word 6. The acquire load keeps later reads of ring data from
// being moved ahead of the position they depend on.
uint32_t RecWord(const RecPoolDesc& d, uint32_t off) { return __atomic_load_n(&d.word[off / 4], __ATOMIC_ACQUIRE); }

// The name combines chip, kind and index, as in pool0r3, so each ring of a chip gets its own
// region.
bool TakeRing(uint32_t chipId, const char* kind, uint32_t k, uint32_t size, uint32_t* base, std::string* err) {
  char name[plat::kPhysNameLen];
  std::snprintf(name, sizeof(name), "pool%u%s%u", chipId, kind, k);
  if (plat::PhysAlloc(name, size, 4096, base) != 0) {
    *err = std::string("cannot take the stream pool ring ") + name;
    return false;
  }
  return true;
}

// A zero base or size yields null, which callers treat as a ring they cannot read.
const uint8_t* MapRing(uint32_t base, uint32_t size) {
  if (!base || !size) return nullptr;
  return static_cast<const uint8_t*>(plat::PhysToVirt(base, size));
}

// The close is checked too, because buffered data may fail to reach the disk only then. Writing no
// bytes still makes a file and succeeds, as for an empty key list.
bool WriteFile(const std::string& path, const uint8_t* d, size_t n, const HostCtx& ctx, uint32_t chip) {
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && (n == 0 || std::fwrite(d, 1, n, f) == n);
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) {
    ctx.log->Printf("chip %u: cannot write %s", chip, path.c_str());
    ctx.stats->AddError(chip, "cannot write " + path);
  }
  return ok;
}

StreamFileEntry Entry(uint32_t chip, uint32_t record, const std::string& name, const char* format,
                      const std::string& file, uint64_t frames, uint64_t keys, uint64_t bytes) {
  StreamFileEntry e;
  e.chip = chip;
  e.record = record;
  e.name = name;
  e.format = format;
  e.file = file;
  e.frames = frames;
  e.keyFrames = keys;
  e.bytes = bytes;
  return e;
}

// A net pool's bytes, oldest first. False (logged) when the descriptor is unusable.
bool NetPoolBytes(const HostCtx& ctx, uint32_t chip, const char* what, const NetPoolDesc& d, std::vector<uint8_t>* out) {
  // Position and count are each loaded once, so the checks and the copy work on the same values
  // even if the writer moves on.
  const uint32_t size = d.size, pos = __atomic_load_n(&d.writePos, __ATOMIC_ACQUIRE);
  const uint32_t count = __atomic_load_n(&d.byteCount, __ATOMIC_ACQUIRE);
  const uint8_t* ring = MapRing(d.base, size);
  if (!ring || pos >= size) {
    ctx.log->Printf("chip %u: %s: base 0x%08x size %u write position %u not usable, pool skipped", chip, what, d.base,
                    size, pos);
    return false;
  }
  // A count equal to the position means the ring has not wrapped, so the data runs from 0.
  // Otherwise the oldest byte is at the position: with size 1000 and position 300 the copy takes
  // 300 to 999, then 0 to 299. Callers skip pools with a zero count, since RingSpan(0, 0) would
  // return the whole ring.
  if (count < size && count == pos) {
    *out = RingSpan(ring, size, 0, pos);
  } else {
    ctx.log->Printf("chip %u: %s was lapped (%u bytes written into %u): the file starts within a frame", chip, what,
                    count, size);
    *out = RingSpan(ring, size, pos, pos);
  }
  return true;
}

// Chip `chipId`'s DspInitPara in the shared memory when it is the first chip
// (dspIdx 0), else null.
const DspInitPara* FirstChipPara(uint32_t chipId) {
  char name[plat::kPhysNameLen];
  DspInitParaRegionName(static_cast<int32_t>(chipId), name, sizeof(name));
  plat::PhysRegion reg{};
  // A region smaller than the structure is refused before mapping, so reading its fields stays
  // inside it.
  if (!plat::PhysFind(name, &reg) || reg.size < sizeof(DspInitPara)) return nullptr;
  const auto* dip = static_cast<const DspInitPara*>(plat::PhysToVirt(reg.base, sizeof(DspInitPara)));
  return dip && dip->dspIdx == 0 ? dip : nullptr;
}

// The count comes from shared memory, so it is held to the same limit of 32 that AllocStreamPools
// uses.
uint32_t LocalChans(const DspInitPara& d) { return d.encChanCnt < 32 ? d.encChanCnt : 32; }

// The lowest set bit wins: 3 gives ps. A value with neither bit set, 0 included, gives rtp.
const char* FormatName(uint32_t bits) {
  if (bits & 0x01) return "ps";
  if (bits & 0x02) return "ts";
  return "rtp";
}

}  // namespace

// `to` is exclusive. With size 10, from 7 and to 2 the result is bytes 7, 8, 9, 0, 1. Equal
// positions mean a full ring, so a caller for whom they mean empty must test that first. A
// position outside the ring gives an empty result.
std::vector<uint8_t> RingSpan(const uint8_t* ring, uint32_t size, uint32_t from, uint32_t to) {
  std::vector<uint8_t> v;
  if (!ring || from >= size || to >= size) return v;
  if (from < to) return std::vector<uint8_t>(ring + from, ring + to);
  v.assign(ring + from, ring + size);  // from == to: a full lap
  v.insert(v.end(), ring, ring + to);
  return v;
}

// Returns 0 without touching `dip` unless the profile's dspIdx is 0. On failure it stops at once
// with `err` set, leaving the descriptors before that point filled in.
int32_t AllocStreamPools(uint32_t chipId, const ChipProfile& chip, DspInitPara* dip, std::string* err) {
  if (ProfileWord(chip, "dspIdx") != 0) return 0;
  uint32_t cnt = ProfileWord(chip, "encChanCnt");
  if (cnt > 32) cnt = 32;
  for (uint32_t k = 0; k < cnt; ++k) {
    uint32_t base = 0;
    if (!TakeRing(chipId, "r", k, kRecPoolRingSize, &base, err)) return -1;
    RecPoolDesc& r = dip->recPool[k];
    // Clearing the whole descriptor starts positions, counters and key index at zero.
    // ReadStreamPools takes a nonzero length in the next index slot as proof of a wrap, so
    // leftovers would mislead it.
    std::memset(&r, 0, sizeof(r));
    r.word[rec_pool::kBase / 4] = base;
    r.word[rec_pool::kSize / 4] = kRecPoolRingSize;
    NetPoolDesc* nets[2] = {&dip->netPoolMain[k], &dip->netPoolSub[k]};
    const uint32_t sizes[2] = {kNetPoolRingSize, kSubNetPoolRingSize};
    for (int s = 0; s < 2; ++s) {
      if (!TakeRing(chipId, s ? "s" : "n", k, sizes[s], &base, err)) return -1;
      std::memset(nets[s], 0, sizeof(NetPoolDesc));
      nets[s]->base = base;
      nets[s]->size = sizes[s];
      nets[s]->enabled = 1;
    }
  }
  // The zero channel's net pools, ready for when the chip runs its zero channel.
  NetPoolDesc* zero[2] = {&dip->zeroNetPoolMain, &dip->zeroNetPoolSub};
  // Both zero-channel rings get the main size, unlike the smaller sub rings above, and they are
  // taken even when the channel count is 0.
  for (uint32_t s = 0; s < 2; ++s) {
    uint32_t base = 0;
    if (!TakeRing(chipId, "z", s, kNetPoolRingSize, &base, err)) return -1;
    std::memset(zero[s], 0, sizeof(NetPoolDesc));
    zero[s]->base = base;
    zero[s]->size = kNetPoolRingSize;
    zero[s]->enabled = 1;
  }
  return 0;
}

// Channels without video frames are left out, so a missing key means none so far.
std::map<uint32_t, uint64_t> PoolFramesSoFar(uint32_t chipId) {
  std::map<uint32_t, uint64_t> out;
  const DspInitPara* dip = FirstChipPara(chipId);
  if (!dip) return out;
  for (uint32_t k = 0; k < LocalChans(*dip); ++k)
    if (const uint32_t n = RecWord(dip->recPool[k], rec_pool::kVideoFrames)) out[k] = n;
  return out;
}

std::vector<StreamFileEntry> ReadStreamPools(const HostCtx& ctx, uint32_t chipId) {
  std::vector<StreamFileEntry> out;
  const DspInitPara* dip = FirstChipPara(chipId);
  if (!dip) return out;
  const uint32_t cnt = LocalChans(*dip);
  const std::string dir = ctx.outDir + "/chip" + std::to_string(chipId) + "/pools";
  uint32_t subBits = 0;
  // Copying the word out avoids assuming that it is aligned within the block.
  std::memcpy(&subBits, dip->streamBlock + stream_block::kSubPacketType, 4);
  bool dirMade = false;
  // Runs only once there is data to save, so a chip with empty pools leaves no folders. The parent
  // comes first because mkdir makes one level at a time.
  auto makeDir = [&]() {
    if (!dirMade) {
      ::mkdir((ctx.outDir + "/chip" + std::to_string(chipId)).c_str(), 0755);
      ::mkdir(dir.c_str(), 0755);
      dirMade = true;
    }
  };
  for (uint32_t k = 0; k < cnt; ++k) {
    const std::string chan = dir + "/chan" + std::to_string(k);
    const RecPoolDesc& r = dip->recPool[k];
    const uint32_t size = RecWord(r, rec_pool::kSize), base = RecWord(r, rec_pool::kBase);
    const uint32_t wr = RecWord(r, rec_pool::kWritePos), rd = RecWord(r, rec_pool::kReadPos);
    const uint32_t next = RecWord(r, rec_pool::kNextIndex);
    const uint8_t* ring = MapRing(base, size);
    // Both values zero is a channel without a ring and passes silently; just one of them zero
    // falls to the error below.
    if (!base && !size) {
      // No ring given for this channel: nothing to read.
    } else if (!ring || wr >= size || rd >= size || next >= rec_pool::kKeyIndexEntries) {
      ctx.log->Printf("chip %u: record pool %u: base 0x%08x size %u write %u read %u next index %u not usable, "
                      "pool skipped", chipId, k, base, size, wr, rd, next);
      ctx.stats->AddError(chipId, "record pool " + std::to_string(k) + " not usable");
    } else if (wr != rd) {
      // Equal positions mean an empty record pool, so RingSpan's full-lap case does not arise
      // here.
      makeDir();
      const std::vector<uint8_t> data = RingSpan(ring, size, rd, wr);
      std::string keys;
      uint32_t keyCount = 0;
      // Oldest first: once the index has wrapped, the entries from `next` on are older.
      const bool wrapped = RecWord(r, rec_pool::kKeyIndex + next * rec_pool::kKeyIndexEntryLen + 24) != 0;
      for (uint32_t i = 0; i < rec_pool::kKeyIndexEntries; ++i) {
        // With `next` at 5, an unwrapped index is read from 0 to 4; a wrapped one from 5 to the
        // last entry, then 0 to 4.
        const uint32_t n = wrapped ? (next + i) % rec_pool::kKeyIndexEntries : i;
        if (!wrapped && n >= next) break;
        const uint32_t e = rec_pool::kKeyIndex + n * rec_pool::kKeyIndexEntryLen;
        const uint32_t off = RecWord(r, e), pts = RecWord(r, e + 4), len = RecWord(r, e + 24);
        // Turns a ring offset into a file offset; adding size first keeps the difference from
        // going negative. With size 1000 and read position 900, offset 50 becomes 150. Offset 800,
        // already passed by the reader, becomes 900 and fails the test below if just 200 bytes are
        // left.
        const uint64_t fileOff = (uint64_t{off} + size - rd) % size;
        if (off >= size || len == 0 || fileOff + len > data.size()) {
          // Entries of frames the reader has passed point outside what is left.
          ctx.log->Printf("chip %u: record pool %u: key index entry %u (offset %u, length %u) outside the data, "
                          "skipped", chipId, k, n, off, len);
          continue;
        }
        char line[64];
        // One line per key frame: offset in the .ps file, length, time stamp.
        std::snprintf(line, sizeof(line), "%llu %u %u\n", static_cast<unsigned long long>(fileOff), len, pts);
        keys += line;
        ++keyCount;
      }
      // The stream is listed only when both files were written, so an entry implies its key list
      // exists.
      if (WriteFile(chan + "_rec.ps", data.data(), data.size(), ctx, chipId) &&
          WriteFile(chan + "_rec.keys", reinterpret_cast<const uint8_t*>(keys.data()), keys.size(), ctx, chipId))
        out.push_back(Entry(chipId, k, "chan" + std::to_string(k) + "_rec", "ps", chan + "_rec.ps",
                            RecWord(r, rec_pool::kVideoFrames), keyCount, data.size()));
    }
    struct {
      const NetPoolDesc* d;
      const char* suffix;
      const char* format;
      uint32_t record;
    } nets[2] = {{&dip->netPoolMain[k], "_net", "ps", k}, {&dip->netPoolSub[k], "_subnet", FormatName(subBits), 32 + k}};
    // Sub streams use record 32 + k, the numbering StreamNameOf expects. Main net pools are saved
    // as ps, while the sub format follows the packet type read above.
    for (const auto& n : nets) {
      if (!n.d->base || !n.d->byteCount) continue;
      const std::string what = "net pool " + std::string(n.suffix + 1) + " " + std::to_string(k);
      std::vector<uint8_t> data;
      if (!NetPoolBytes(ctx, chipId, what.c_str(), *n.d, &data)) {
        ctx.stats->AddError(chipId, what + " not usable");
        // One unusable pool is reported and skipped; the remaining pools are still saved.
        continue;
      }
      makeDir();
      const std::string file = chan + n.suffix + "." + n.format;
      if (WriteFile(file, data.data(), data.size(), ctx, chipId))
        out.push_back(Entry(chipId, n.record, "chan" + std::to_string(k) + n.suffix, n.format, file,
                            n.d->frameCount, 0, data.size()));
    }
  }
  // The zero channel's two net pools (records 64 and 68), in the main stream's format.
  uint32_t mainBits = 0;
  std::memcpy(&mainBits, dip->streamBlock + stream_block::kPacketType, 4);
  const struct {
    const NetPoolDesc* d;
    const char* name;
    uint32_t record;
  } zero[2] = {{&dip->zeroNetPoolMain, "zero_main_net", 64}, {&dip->zeroNetPoolSub, "zero_sub_net", 68}};
  for (const auto& z : zero) {
    if (!z.d->base || !z.d->byteCount) continue;
    std::vector<uint8_t> data;
    if (!NetPoolBytes(ctx, chipId, z.name, *z.d, &data)) {
      ctx.stats->AddError(chipId, std::string(z.name) + " not usable");
      continue;
    }
    makeDir();
    const std::string file = dir + "/" + z.name + "." + FormatName(mainBits);
    if (WriteFile(file, data.data(), data.size(), ctx, chipId))
      out.push_back(Entry(chipId, z.record, z.name, FormatName(mainBits), file, z.d->frameCount, 0, data.size()));
  }
  if (!out.empty()) ctx.log->Printf("chip %u: stream pools read into %s", chipId, dir.c_str());
  return out;
}
