// The quality diagnosis library on input-chosen creation parameters, configuration
// calls and pictures (size, strides, format, addresses, region), each picture in a
// buffer of exactly its planes' size, so that ASan sees any read outside them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/vqd/vqd.h"
#include "analysis/vqd/vqd_test_util.h"

namespace {

struct Reader {
  const uint8_t* d;
  size_t n;
  uint32_t U8() { return n ? (--n, *d++) : 0; }
  uint32_t U16() { return U8() | U8() << 8; }
  uint32_t U32() { return U16() | U16() << 16; }
};

// Small maximum sizes keep each run fast; 640 x 480 still takes the decimated path.
VqdCreateParam CreateParam(Reader& r) {
  const uint32_t pick = r.U8();
  VqdCreateParam p{80 + 8 * (r.U8() % 71), 80 + r.U16() % 401, r.U8() % 8};
  if (pick == 0xFF) p.maxWidth = r.U16();  // now and then refused parameters
  return p;
}

void Configure(Reader& r, void* h) {
  for (uint32_t ops = r.U8() % 8; ops; --ops) {
    const uint32_t kind = r.U8();
    const uint32_t type = kind % 8;
    if (type == 1 || type == 2 || (kind & 0x80)) {
      VqdParamList list{};
      list.count = type == 1 ? 1 : r.U8() % 12 + (kind & 0x40 ? 250 : 0);
      for (uint32_t i = 0; i < list.count && i < kVqdListMax; ++i) {
        const uint32_t id = r.U8();
        list.item[i] = {id % 16 ? id % 10 : id, r.U8() % 3 == 0 ? r.U32() : r.U16() % 700};
      }
      const bool set = !(kind & 0x20);
      void* buf = type == 1 ? static_cast<void*>(&list.item[0]) : &list;
      const uint32_t len = type == 1 ? sizeof(VqdParam) : sizeof list;
      if (set) ZEVVQD_SetConfig(h, type == 1 ? 1 : 2, buf, len);
      else ZEVVQD_GetConfig(h, type == 1 ? 1 : 2, buf, len);
    } else {
      ZEVVQD_SetConfig(h, type, nullptr, 0);
      VqdParam ver{};
      ZEVVQD_GetConfig(h, 3, &ver, sizeof ver);
    }
  }
  if (r.U8() & 1) ZEVVQD_SetConfig(h, VQD_CFG_APPLY, nullptr, 0);
}

void Picture(Reader& r, void* h, const VqdCreateParam& p) {
  const uint32_t w = r.U16() % (p.maxWidth + 65), ht = r.U16() % (p.maxHeight + 65);
  const uint32_t ys = (w + 7) / 8 * 8 + 8 * (r.U8() % 4) - (r.U8() == 0 ? 8 : 0);
  const uint32_t cs = (w + 7) / 8 * 8 + 8 * (r.U8() % 4) - (r.U8() == 0 ? 8 : 0);
  const size_t lumaBytes = static_cast<size_t>(ys) * ht, chromaBytes = static_cast<size_t>(cs) * ((ht + 1) / 2);
  if (lumaBytes > (8u << 20) || chromaBytes > (8u << 20)) return;
  // Exactly-sized planes, 8-aligned as the library asks (vector storage is 16-aligned).
  std::vector<uint8_t> luma(lumaBytes ? lumaBytes : 1), chroma(chromaBytes ? chromaBytes : 1);
  for (size_t i = 0; i < lumaBytes; ++i) luma[i] = static_cast<uint8_t>(r.n ? r.d[i % r.n] : i * 37);
  for (size_t i = 0; i < chromaBytes; ++i) chroma[i] = static_cast<uint8_t>(r.n ? r.d[(i * 7) % r.n] : i);
  VqdImage im{};
  im.format = r.U8() == 1 ? 10 : kVqdFormatSp420;
  im.width = w;
  im.height = ht;
  im.lumaStride = ys;
  im.chromaStride = cs;
  im.lumaPhys = 0x100000u + (r.U8() == 2 ? 4 : 0);
  im.chromaPhys = 0x200000u;
  im.luma = luma.data();
  im.chroma = chroma.data();
  VqdScore s{};
  if (ZEVVQD_Process(h, &im, kVqdImageLen, &s, kVqdScoreLen) == kVqdOk &&
      (s.blur > 100 || s.chroma > 100 || s.lumaDark > 100 || s.lumaBright > 100))
    __builtin_trap();  // every score lies in 0..100
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader r{data, size};
  const VqdCreateParam p = CreateParam(r);
  vqdtest::Lib lib(p);
  if (lib.rc != kVqdOk) return 0;
  for (uint32_t pictures = 1 + r.U8() % 3; pictures; --pictures) {
    Configure(r, lib.handle);
    Picture(r, lib.handle, p);
  }
  return 0;
}
