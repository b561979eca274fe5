// The watermark block: the frame's sample, the check block as key, and the 80-byte
// watermark frame enciphered by the platform cipher in the channel's "waterMark" slot.
#include "venc/pack_watermark.h"

#include <cstring>

#include "venc/enc_aes_cmd.h"
#include "venc/pack/priv_frame.h"
#include "venc/pack/watermark.h"
#include "venc/stream_pack.h"

namespace {

// The four 512-byte areas of a slot: watermark frame, AES input, AES output, spare.
constexpr uint32_t kAesInArea = 512;
constexpr uint32_t kAesOutArea = 1024;

}  // namespace

const uint8_t* FrameWaterMarkBlock(const PackFrameCtx& c, const VENC_STREAM_S* frame) {
  const EncAesWmRec* wm = EncAesWmRecord(static_cast<uint32_t>(c.rec));
  StreamPackBufs& b = g_StreamPackBufs;
  if (!c.e->bWaterMark || !wm || !b.wmBuf || !b.frameBuf) return nullptr;
  if (!(wm->waterMarkInfo.sendMask & (c.key ? WM_SEND_KEY : WM_SEND_OTHER))) return nullptr;
  // The frame as one run (PackFrameBegin checked that it fits the buffer).
  const uint32_t n = GatherFramePieces(frame, b.frameBuf);
  uint8_t sample[kWaterMarkSampleSize];
  if (!WaterMarkSample(b.frameBuf, n, sample)) return nullptr;
  uint8_t* slot = b.wmBuf + (c.e->mainIdx % 32) * kWaterMarkSlot;
  uint8_t* in = slot + kAesInArea;
  uint8_t* out = slot + kAesOutArea;
  std::memcpy(in, wm->waterMarkFrame, kWaterMarkFrameSize);
  SetWaterMarkTime(in, PackDateTime(c.dateTime));
  uint8_t key[kWaterMarkCheckSize];
  MakeWaterMarkCrcBlock(wm->waterMarkInfo, sample, key);
  if (BuildWaterMarkBlock(in, key, c.e->pack.videoFrames, AesEcbByPlatform, nullptr, out) != 0) return nullptr;
  return out;
}
