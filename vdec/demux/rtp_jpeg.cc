// JPEG payloads of the RTP unpacker (RFC 2435): the main header, the restart-marker
// header of types 64 and 65, the quantization-table header of Q 128 to 255, and the
// rebuilt JPEG header in front of the first fragment.
#include "venc/pack/byte_io.h"
#include "vdec/demux/rtp_unpack.h"

namespace {

constexpr uint32_t kMainHeaderLen = 8;
constexpr uint32_t kRestartHeaderLen = 4;
constexpr uint32_t kQuantHeaderLen = 4;
constexpr uint32_t kQInBand = 128;  // Q from 128 on: tables in the first fragment

// Types 0 (4:2:2) and 1 (4:2:0), and the same with restart markers (64, 65).
bool TypeSupported(uint32_t type) { return (type & ~64u) <= JPEG_RTP_YUV420; }

// 8-bit tables of 64 bytes in zigzag order, as a DQT carries them: luminance and
// chrominance, or one table that all components share (as ffmpeg sends when its two
// matrices are equal).
void TakeInBandTables(JpegTables* t, const uint8_t* q, bool shared) {
  const uint8_t* chroma = shared ? q : q + 64;
  for (int k = 0; k < 64; ++k) {
    t->lumaQuant[kJpegZigzag[k]] = q[k] ? q[k] : 1;
    t->chromaQuant[kJpegZigzag[k]] = chroma[k] ? chroma[k] : 1;
  }
  t->quantQ = 0;
}

}  // namespace

int32_t RTP_UNPACK_process_mjpeg(const uint8_t* p, uint32_t len, RtpPacket* pkt,
                                 RtpUnpackState* s) {
  if (len < kMainHeaderLen) return 0;
  const uint32_t offset = static_cast<uint32_t>(p[1]) << 16 | pack::RdBe16(p + 2);
  const uint32_t type = p[4], q = p[5];
  // The header declares whole 16-line macroblock rows: a 1,080-line picture is 1,088
  // lines high, and the decoder's output crops the extra lines.
  const uint32_t width = (p[6] * 8u + 15) & ~15u, height = (p[7] * 8u + 15) & ~15u;
  if (!TypeSupported(type)) {
    DemuxLogf(s->log, "mjpeg stream unsupported!!!!!!!!!!!");
    return 0;
  }
  if (q == 0 || (q >= 100 && q < kQInBand)) {
    DemuxLogf(s->log, "RTP demux MJPEG quality error!quality:%d", static_cast<int>(q));
    return 0;
  }
  if (width == 0 || height == 0) return 0;
  uint32_t pos = kMainHeaderLen;
  uint32_t restartInterval = 0;
  if (type & 64) {
    if (len - pos < kRestartHeaderLen) return 0;
    restartInterval = pack::RdBe16(p + pos);
    pos += kRestartHeaderLen;
  }
  if (offset == 0) {
    if (q >= kQInBand) {
      if (len - pos < kQuantHeaderLen) return 0;
      const uint32_t precision = p[pos + 1];
      const uint32_t tableLen = pack::RdBe16(p + pos + 2);
      pos += kQuantHeaderLen;
      if (tableLen > len - pos || precision != 0) return 0;
      if (tableLen != 0) {
        if (tableLen < 64 || (tableLen > 64 && tableLen < 128)) return 0;
        TakeInBandTables(&s->jpeg, p + pos, tableLen == 64);
        pos += tableLen;
      }
      // A length of 0 keeps the tables of the previous frame.
    } else if (s->jpeg.quantQ != q) {
      JpegMakeQuantTables(&s->jpeg, q);
    }
    uint32_t room = RtpOutRoom(pkt);
    uint32_t n = room > s->frameLen
                     ? JpegMarkerBuildHeader(&s->jpeg, pkt->out + s->frameLen, room - s->frameLen,
                                             width, height, type, restartInterval)
                     : 0;
    if (n == 0) return kDemuxErrMem;
    s->frameLen += n;
  }
  pkt->jpegQ = q;
  return RtpAppend(pkt, s, p + pos, len - pos);
}
