// StreamPackKorvan7: the cloud-service PS into the cloud pool; key frames and audio
// enciphered when the record's AES setting asks.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "venc/pack/ps_mux.h"
#include "venc/pack/stream_aes.h"
#include "venc/pack_deliver.h"
#include "venc/stream_pack.h"
#include "venc/stream_pool.h"

int32_t StreamPackKorvan7(int32_t record, const VENC_STREAM_S* frame, int32_t isVideo) {
  std::lock_guard<OsalMutex> g(g_StreamPackLock);
  PackFrameCtx c;
  if (!PackFrameBegin(record, frame, isVideo != 0, TooLongLine::kEs, &c))
    return 0;
  PsMuxHandle* h = c.e->pack.ps;
  StreamPackBufs& b = g_StreamPackBufs;
  if (!h) return 0;
  EncAesSetting aes{};
  const bool haveAes = EncAesSettingOf(static_cast<uint32_t>(record), &aes) && AesCloudSelects(aes, isVideo, c.key);
  // Enciphering works in place in the AES buffer; clear frames are gathered in the
  // frame input buffer. A frame the host wants enciphered never goes out in the
  // clear: without the AES buffer (its allocation failed at start) it is dropped.
  if (haveAes && !b.aesBuf) {
    printf("chan=%d cloud frame dropped: no AES buffer\n", record);
    return 0;
  }
  uint8_t* const work = haveAes ? b.aesBuf : b.frameBuf;
  const uint32_t type = isVideo ? (c.key ? PS_FRAME_VIDEO_KEY : PS_FRAME_VIDEO) : PS_FRAME_AUDIO;
  uint8_t* out = b.packBuf + kRecordHeadSize;
  const uint32_t room = kCloudOutSize < b.packBufSize - kRecordHeadSize ? kCloudOutSize : b.packBufSize - kRecordHeadSize;
  uint32_t used = 0;
  for (uint32_t i = 0; i < frame->u32PackCount; ++i) {
    const VENC_PACK_S& p = frame->pstPack[i];
    const uint32_t len = p.u32Len[0] + p.u32Len[1];
    uint8_t* d = work;
    std::memcpy(d, p.pu8Addr[0], p.u32Len[0]);
    if (p.u32Len[1]) std::memcpy(d + p.u32Len[0], p.pu8Addr[1], p.u32Len[1]);
    bool scrambled = false;
    if (haveAes)
      scrambled = (isVideo ? AesEncipherNal(d, len, 4, aes.key, AesEcbByPlatform, nullptr)
                           : AesEncipherAudio(d, len, aes.key, AesEcbByPlatform, nullptr)) > 0;
    PsMuxFrame f{};
    f.frameType = type;
    f.headers = i == 0;
    f.writePsm = i == 0 && c.key;
    f.first = f.last = 1;
    f.lastMark2 = p.bFrameEnd || !isVideo;
    f.scr45k = f.pts45k = c.pts45k;
    f.privValue = c.e->pack.videoFrames;
    f.data = d;
    f.dataLen = len;
    f.out = out + used;
    f.outSize = room - used;
    f.scrambling = scrambled ? 2 : 0;
    f.companyMark = kCompanyMark;
    f.dateTime = c.dateTime;
    if (int32_t r = PSMUX_Process(h, &f); r != kPackOk) {
      printf(isVideo ? "Func: %s, iRet = %x\n" : "Func %s, iRet = %x\n", "StreamPackKorvan7", r);
      return 0;
    }
    used += f.outLen;
  }
  PoolFrameInfo info{c.sysTime, c.pts45k, isVideo ? 1u : 0u, 0, 0, (used << 1) | 1};
  if (IsDspIdx0())
    SendStreamToKorvanPool(record, reinterpret_cast<const char*>(out), used, static_cast<int32_t>(type), info);
  else
    SendRecordToHost(c, type, out, used);
  return 0;
}
