/*
 * Writes the record header field by field and, once packets exist, replaces their length prefixes
 * in place. Old and new prefixes both take four bytes, so no payload moves.
 */
#include "analysis/meta/vca_meta_header.h"

#include "core/wire/le.h"
#include "venc/pack/byte_io.h"

void WriteVcaMetaHeader(uint8_t* out, VcaMetaVariant variant, uint8_t kind,
                        uint32_t record_len, uint32_t stream_word) {
  bool ps = variant == VcaMetaVariant::kPs;
  pack::ByteWriter w(out, kVcaMetaHeaderSize);
  w.Put8(0);
  w.Put8(5);
  w.PutBe16((record_len / 4 + 2) & 0xFFFF);
  w.Put8(0);
  w.Put8(kind);
  w.Put8(ps ? 0x11 : 0);
  w.Put8(stream_word >> 24);
  w.Put8(stream_word >> 16);
  w.Put8(ps ? 0x11 : 0xFF);
  w.Put8(stream_word >> 8);
  w.Put8(stream_word);
}

int32_t RewriteMetaRtpPrefixes(uint8_t* buf, size_t len, uint32_t packets) {
  size_t pos = 0;
  for (uint32_t i = 0; i < packets; ++i) {
    if (len - pos < 4) return -1;
    uint32_t l = pack::RdBe32(buf + pos);
    // Subtracting from len avoids a wrap when l is huge. The largest l accepted is 65531, which is
    // stored as 65535.
    if (l > len - pos - 4 || l + 4 > 0xFFFF) return -1;
    buf[pos] = 0x03;
    buf[pos + 1] = 0x00;
    wire::WrLe16(buf + pos + 2, static_cast<uint16_t>(l + 4));
    pos += l + 4;
  }
  return static_cast<int32_t>(pos);
}
