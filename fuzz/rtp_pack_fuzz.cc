// RTPPACK with any configuration (the maximum packet size included) and pieces of
// 0 to 300,000 bytes into output buffers of 0 bytes up to an exact fit. The output
// must be RTP version-2 packets, each behind its 4-byte length, adding up to `bytes`,
// none longer than the kept maximum; a second handle made from the same
// state writes the same bytes into a buffer of exactly that size (or refuses it).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/pack_fuzz.h"
#include "venc/pack/rtp_pack.h"

namespace {

void CheckPackets(const RtpPackHandle& h, const RtpPackFrame& f) {
  uint32_t off = 0, n = 0;
  while (off < f.bytes) {
    FUZZ_CHECK(f.bytes - off >= 4);
    const uint32_t len = fuzzpack::Be32(f.out + off);
    FUZZ_CHECK(len >= kRtpHeaderSize && len <= f.bytes - off - 4);
    FUZZ_CHECK(len <= h.maxPacket + 3);  // padding to a multiple of 4 at most
    FUZZ_CHECK((f.out[off + 4] >> 6) == 2);
    off += 4 + len;
    ++n;
  }
  FUZZ_CHECK(n == f.packets);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsvc::Reader in{data, size};
  RtpPackParam param{};
  in.Bytes(reinterpret_cast<uint8_t*>(&param), sizeof(param));
  alignas(8) static uint8_t mem[kRtpPackHandleSize], mem2[kRtpPackHandleSize];
  RtpPackCreateBlock b{sizeof mem, mem, param};
  RtpPackHandle* h = nullptr;
  if (RTPPACK_Create(&b, &h) != kPackOk) return 0;
  auto* h2 = reinterpret_cast<RtpPackHandle*>(mem2);
  FUZZ_CHECK(h->maxPacket >= 64 && h->maxPacket <= 8192);

  for (int i = 0; i < 8 && !in.Empty(); ++i) {
    RtpPackFrame f{};
    in.Bytes(reinterpret_cast<uint8_t*>(&f), offsetof(RtpPackFrame, data));
    f.dataLen = in.U32() % (fuzzpack::kMaxPiece + 1);
    const uint32_t outSel = in.U32();
    in.Bytes(reinterpret_cast<uint8_t*>(&f.companyMark), sizeof(f) - offsetof(RtpPackFrame, companyMark));
    f.data = fuzzpack::Piece(&in, f.dataLen);
    RtpPackFrame f2 = f;
    f.outSize = outSel % (fuzzpack::kMaxOut + 1);
    f.out = fuzzpack::OutTail(f.outSize);
    std::memcpy(mem2, mem, sizeof mem);  // the handle as it was before the call
    if (RTPPACK_Process(h, &f) != kPackOk) continue;
    FUZZ_CHECK(f.bytes <= f.outSize);
    CheckPackets(*h, f);
    static uint8_t* copy = new uint8_t[fuzzpack::kMaxOut];
    std::memcpy(copy, f.out, f.bytes);
    f2.outSize = f.bytes;
    f2.out = fuzzpack::OutTail(f.bytes);
    // The packer asks for room for a whole packet before each one, so an exact fit
    // may be refused; what it writes into one is the same.
    if (RTPPACK_Process(h2, &f2) == kPackOk) FUZZ_CHECK(f2.bytes == f.bytes && std::memcmp(copy, f2.out, f.bytes) == 0);
  }
  return 0;
}
