// StreamPackRTP: a frame as RTP packets, each behind the 4-byte pool prefix, into the
// net pool or to the host one record per packet; AES of selected NAL units.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/cascade_master.h"
#include "core/wire/data_block_header.h"
#include "venc/pack/priv_frame.h"
#include "venc/pack/rtp_pack.h"
#include "venc/pack/stream_aes.h"
#include "venc/pack/watermark.h"
#include "venc/pack_deliver.h"
#include "venc/pack_watermark.h"
#include "venc/stream_pack.h"
#include "venc/stream_pool.h"

namespace {

constexpr uint32_t kPoolPrefix = 4;

// Rewrites each packet's 4-byte big-endian length into the pool prefix and delivers
// it; false when a packet is longer than the packer may write.
bool DeliverPackets(const PackFrameCtx& c, uint8_t* out, uint32_t bytes, uint32_t maxPacket, uint32_t type,
                    const char* errPrefix) {
  uint32_t off = 0;
  while (off + kPoolPrefix <= bytes) {
    uint8_t* p = out + off;
    const uint32_t len = static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    if (len > maxPacket + 12 || off + kPoolPrefix + len > bytes) {
      printf("%s chan = %d,rtp copy out is err!!!!!!!!len:%d\n", errPrefix, c.rec, len);
      return false;
    }
    const uint32_t total = len + kPoolPrefix;
    p[0] = 0x03;
    p[1] = 0x00;
    p[2] = static_cast<uint8_t>(total);
    p[3] = static_cast<uint8_t>(total >> 8);
    if (IsDspIdx0() || c.e->chanMode != ENC_MODE_LOCAL)
      SendStreamToNetPool(c.rec, p, total, 0);
    else
      SendRecordToHost(c, type, p, (total + 3) & ~3u);
    off += (total + 3) & ~3u;
  }
  return true;
}

// A parameter set behind a DataBlockHeader: to the host, or to the data sink.
void SendParamSet(const PackFrameCtx& c, const uint8_t* nal, uint32_t len) {
  uint8_t* buf = g_StreamPackBufs.packBuf;
  DataBlockHeader h{};
  h.magic = kDataBlockMagic;
  h.chan = static_cast<uint8_t>(c.e->mainIdx);
  h.dataType = static_cast<uint16_t>(c.sub ? REC_PARAM_SETS_SUB : REC_PARAM_SETS);
  h.time = c.sysTime;
  h.dataLen = len;
  std::memcpy(buf, &h, sizeof h);
  std::memcpy(buf + sizeof h, nal, len);
  const uint32_t total = static_cast<uint32_t>(sizeof h) + len;
  std::memset(buf + total, 0, 3);
  if (!IsDspIdx0())
    SendRecordToHost(c, h.dataType, buf, (total + 3) & ~3u);
  else if (g_HostDataCallback)
    g_HostDataCallback(&h, buf + sizeof h, len);
}

// The frame parameters every RTPPACK call of a frame shares; a whole block (an audio
// frame, private data) by default.
RtpPackFrame RtpCall(const PackFrameCtx& c, uint32_t kind, const uint8_t* data, uint32_t len, uint32_t ts90k,
                     uint8_t* out, uint32_t room) {
  RtpPackFrame f{};
  f.kind = kind;
  f.frameEnd = f.first = f.nalEnd = 1;
  f.timestamp = ts90k;
  f.data = data;
  f.dataLen = len;
  f.out = out;
  f.outSize = room;
  f.companyMark = kCompanyMark;
  f.dateTime = c.dateTime;
  return f;
}

bool RtpRun(const PackFrameCtx& c, RtpPackFrame* f) {
  const int32_t r = RTPPACK_Process(c.e->pack.rtp, f);
  if (r != kPackOk) printf("RTPPACK_Process err %x\n", r);
  return r == kPackOk;
}

}  // namespace

int32_t StreamPackRTP(int32_t record, const VENC_STREAM_S* frame, int32_t isVideo, uint32_t formatBits) {
  std::lock_guard<OsalMutex> g(g_StreamPackLock);
  PackFrameCtx c;
  if (!PackFrameBegin(record, frame, isVideo != 0, TooLongLine::kEs, &c))
    return 0;
  EncPackHandles& hs = c.e->pack;
  if (!hs.rtp) return 0;
  StreamPackBufs& b = g_StreamPackBufs;
  const uint32_t maxPacket = (formatBits & PT_RTP_SMALL) ? kRtpMaxPacketSmall : kRtpMaxPacketBig;
  uint8_t* out = b.packBuf + kRecordHeadSize;
  const uint32_t room = b.packBufSize - kRecordHeadSize;
  const uint32_t ts90k = c.pts45k * 2;

  if (!isVideo) {
    const VENC_PACK_S& p = frame->pstPack[0];
    RtpPackFrame f = RtpCall(c, RTP_FRAME_AUDIO, p.pu8Addr[0], p.u32Len[0], ts90k, out, room);
    if (RtpRun(c, &f)) DeliverPackets(c, out, f.bytes, maxPacket, c.sub ? REC_RTP_SUB_AUDIO : REC_RTP_AUDIO, "4");
    return 0;
  }

  if (c.key) hs.lastKeyFrame = hs.videoFrames;
  EncAesSetting aes{};
  const bool haveAes = EncAesSettingOf(static_cast<uint32_t>(record), &aes) &&
                       AesRtpSelects(aes, c.key, hs.videoFrames - hs.lastKeyFrame);
  // A frame the host wants enciphered never goes out in the clear: without the cipher
  // buffer (its allocation failed at start) it is dropped.
  if (haveAes && !b.aesBuf) {
    printf("chan=%d rtp frame dropped: no AES buffer\n", record);
    return 0;
  }
  const uint32_t type = c.sub ? (c.key ? REC_RTP_SUB_KEY : REC_RTP_SUB_OTHER) : (c.key ? REC_RTP_KEY : REC_RTP_OTHER);
  bool firstSent = true;
  for (uint32_t i = 0; i < frame->u32PackCount; ++i) {
    const VENC_PACK_S& p = frame->pstPack[i];
    const uint32_t len = p.u32Len[0] + p.u32Len[1];
    if (len + kRecordHeadSize >= b.packBufSize) {
      printf("rtp------nalu is too long,nalu_len:%d!!!!!!!!!!!!!!!\n", len);
      return 0;
    }
    // A pack in one piece is packed where the encoder left it; one in two pieces, or one
    // to be enciphered (in place), is gathered into one NAL unit in a buffer of ours.
    const uint8_t* nal = p.pu8Addr[0];
    uint8_t* work = haveAes ? b.aesBuf : b.frameBuf;
    if (haveAes || p.u32Len[1]) {
      std::memcpy(work, p.pu8Addr[0], p.u32Len[0]);
      if (p.u32Len[1]) std::memcpy(work + p.u32Len[0], p.pu8Addr[1], p.u32Len[1]);
      nal = work;
    }
    const uint32_t nalType = len > 4 ? nal[4] & 0x1F : 0;
    if (nalType == 9 || nalType == 6) continue;
    if (hs.bHandleChanged && c.key && (nalType == 7 || nalType == 8)) {
      SendParamSet(c, nal, len);
      if (nalType == 8) hs.bHandleChanged = 0;
    }
    RtpPackFrame f = RtpCall(c, c.key ? RTP_FRAME_VIDEO_KEY : RTP_FRAME_VIDEO, nal, len, ts90k, out, room);
    if (haveAes && len > 4) {
      const uint8_t clear = nal[4];
      if (AesEncipherNal(work, len, 4, aes.key, AesEcbByPlatform, nullptr) > 0) {
        f.nalHeader = clear;
        f.ext1 = 2;
        f.ext2 = 2;
        f.ext3 = f.ext4 = f.ext5 = 1;
      }
    }
    f.infoA = firstSent;
    firstSent = false;
    f.frameEnd = p.bFrameEnd;
    f.keyFrame = c.key;
    f.temporalRef = hs.videoFrames - hs.lastKeyFrame + 1;
    f.info45 = hs.videoFrames;
    if (!RtpRun(c, &f)) return 0;
    if (!DeliverPackets(c, out, f.bytes, maxPacket, type, "1")) return 0;
    CountPacked(c, f.bytes);
  }
  if (const uint8_t* wm = FrameWaterMarkBlock(c, frame)) {
    RtpPackFrame f = RtpCall(c, RTP_FRAME_PRIVATE, wm, kWaterMarkBlockSize, ts90k, out, room);
    if (RtpRun(c, &f) && DeliverPackets(c, out, f.bytes, maxPacket, type, "3")) CountPacked(c, f.bytes);
  }
  if (IsDspIdx0() || c.e->chanMode != ENC_MODE_LOCAL) SendStreamToNetPool(record, nullptr, 0, 1);
  return 0;
}
