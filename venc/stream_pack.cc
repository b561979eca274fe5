// StreamPack: chooses the packing paths of a frame by the stream's PacketType bits
// and marks the reference layer of local H.264 slices.
#include "venc/stream_pack.h"

#include <cstdio>
#include <cstring>

#include "core/dsp_init_para.h"
#include "core/shared_word.h"
#include "core/task_status.h"
#include "vdec/demux/skip_ref.h"
#include "venc/enc_ctrl.h"
#include "venc/pack_deliver.h"
#include "venc/relay_flags.h"

namespace {

struct RefSliceMap {
  uint32_t platform;
  uint32_t layer;
};
constexpr RefSliceMap kRefSliceMap[] = {{H264E_REFSLICE_FOR_1X, SKIP_REF_SLICE_FOR_1X},
                                        {H264E_REFSLICE_FOR_2X, SKIP_REF_SLICE_FOR_2X},
                                        {H264E_REFSLICE_FOR_4X, SKIP_REF_SLICE_FOR_4X},
                                        {H264E_REFSLICE_NOT_FOR_REF, SKIP_REF_SLICE_NONE}};

// The marking library's lines go to the chip's console.
void PrintLine(void*, const char* line) { std::fputs(line, stdout); }
constexpr DemuxLogSink kConsole{PrintLine, nullptr};

// Gives one answer for both streams of a channel, since it looks up mainIdx rather than the record
// itself. Chips other than 0 take the relayed word; chip 0 reads the kRecordSub word of the
// channel's record pool with an acquire load, because the word sits in shared parameters. Other
// modes and main indexes outside the pools give false.
bool RecordFlagSet(const EncCtrl& e) {
  const uint32_t m = e.mainIdx;
  if (!IsDspIdx0()) return RelayRecordWord(m) != 0;
  if (e.chanMode == ENC_MODE_LOCAL && m < 32)
    return __atomic_load_n(&g_pDspInitPara->recPool[m].word[rec_pool::kRecordSub / 4], __ATOMIC_ACQUIRE) != 0;
  if (e.chanMode == ENC_MODE_IPC && m >= kIpcMainRecord)
    return __atomic_load_n(&g_pDspInitPara->ipcRecPool[(m - kIpcMainRecord) % 32].word[rec_pool::kRecordSub / 4],
                           __ATOMIC_ACQUIRE) != 0;
  return false;
}

// Thins the RTP video of local records by reference layer: mode 1 passes layers 2 and 3, mode 2
// passes layer 3 alone, other modes pass everything. An unknown platform type becomes layer 3 in
// RefSlice_HisiToZev, so such frames still go out in both modes.
bool RtpAdmitted(const EncCtrl& e, uint32_t layer) {
  if (e.chanMode != ENC_MODE_LOCAL) return true;
  if (e.rtpPackMode == 1) return layer == 2 || layer == 3;
  if (e.rtpPackMode == 2) return layer == 3;
  return true;
}

void MarkLayers(int32_t record, VENC_STREAM_S* f, uint32_t layer) {
  for (uint32_t i = 0; i < f->u32PackCount; ++i)
    for (int k = 0; k < 2; ++k) {
      VENC_PACK_S& p = f->pstPack[i];
      // A pack holds up to two pieces, and an empty or unmapped one is skipped.
      if (!p.u32Len[k] || !p.pu8Addr[k]) continue;
      const int32_t r = SetRefSliceType(p.pu8Addr[k], p.u32Len[k], layer, kConsole);
      // The result 0x80000006 is passed over like 0. Others are printed and the loop goes on, so a
      // failed mark does not stop the frame from being packed.
      if (r != 0 && r != static_cast<int32_t>(0x80000006)) printf("func %s line %d SetRefSliceType error with ret=%#x\n", __func__, __LINE__, r);
      (void)record;
    }
}

}  // namespace

uint32_t RefSlice_HisiToZev(uint32_t refSliceType) {
  for (const RefSliceMap& m : kRefSliceMap)
    if (m.platform == refSliceType) return m.layer;
  printf("func %s enRefSliceType=%d, set SKIP_REF_SLICE_FOR_4X\n", __func__, refSliceType);
  return 3;
}

int32_t getEncChanForIpc(uint32_t chan) { return EncRecordOfIpcChan(chan); }

int32_t StreamPack(int32_t record, VENC_STREAM_S* frame, int32_t isVideo) {
  EncCtrl* e = EncRecord(static_cast<uint32_t>(record));
  if (!e || !frame || !g_pDspInitPara) return 0;
  const uint32_t pt = StreamFormatBits(false), spt = StreamFormatBits(true);
  uint32_t mainFlags = pt, subFlags = spt;
  // The flag moves PS between the two streams. With pt 0x05 and spt 0x25, a set flag gives main
  // 0x04 and sub 0x25; a clear flag on a further chip gives main 0x05 and sub 0x24; a clear flag
  // on chip 0 leaves both as configured.
  if (RecordFlagSet(*e)) {
    mainFlags = pt & ~PT_PS;
    subFlags = spt | PT_PS;
  } else if (!IsDspIdx0()) {
    mainFlags = pt | PT_PS;
    subFlags = spt & ~PT_PS;
  }
  uint32_t flags = e->bSub ? subFlags : mainFlags;
  if (e->chanMode == ENC_MODE_ZERO) flags = pt & ~PT_PS;
  if (e->chanMode == ENC_MODE_IPC || e->chanMode == ENC_MODE_CLOUD) {
    // The record passed in becomes the pair's one audio carrier: with bSub 1 the main mark goes to
    // 0 and the sub mark to 1. The audio loop below skips the unmarked record.
    EncRecord(e->mainIdx)->pack.bAudioCarrier = !e->bSub;
    EncRecord(e->subIdx)->pack.bAudioCarrier = e->bSub;
    if (e->chanMode == ENC_MODE_CLOUD) mainFlags = subFlags = flags = PT_CLOUD_PS;
  }
  if (isVideo) {
    uint32_t layer = 1;
    if (e->chanMode == ENC_MODE_LOCAL) {
      // Marking comes before the packing calls because they all read these same frame bytes.
      layer = RefSlice_HisiToZev(frame->enRefSliceType);
      MarkLayers(record, frame, layer);
    }
    // One PS packing serves both the record pool and the net pool copy, and one RTP
    // packing both packet sizes: packing twice would store every frame twice.
    if (flags & (PT_PS | PT_PS_NET_HEAD)) StreamPackPS(record, frame);
    if (RtpAdmitted(*e, layer) && (flags & (PT_RTP | PT_RTP_SMALL))) StreamPackRTP(record, frame, 1, flags);
    if (flags & PT_TS) StreamPackTS(record, frame, 1);
    if (flags & PT_CLOUD_PS) StreamPackKorvan7(record, frame, 1);
    ++e->pack.videoFrames;
    return 0;
  }
  // Audio of a channel goes into each of its streams that carries audio.
  for (uint32_t rec : {e->mainIdx, e->subIdx}) {
    EncCtrl* r = EncRecord(rec);
    if (!r || !r->bValid || LoadShared(g_EncParam[rec].streamType) != kStreamVideoAudio || r->bAudioJustOn) continue;
    if ((e->chanMode == ENC_MODE_IPC || e->chanMode == ENC_MODE_CLOUD) && !r->pack.bAudioCarrier) continue;
    // The formats follow the record being filled, not the record the audio arrived on, so main and
    // sub can pack the same audio differently.
    const uint32_t f = rec == e->mainIdx ? mainFlags : subFlags;
    if (f & (PT_PS | PT_PS_NET_HEAD)) StreamPackAudioPS(static_cast<int32_t>(rec), frame);
    if (f & (PT_RTP | PT_RTP_SMALL)) StreamPackRTP(static_cast<int32_t>(rec), frame, 0, f);
    if (f & PT_TS) StreamPackTS(static_cast<int32_t>(rec), frame, 0);
    if (flags & PT_CLOUD_PS) StreamPackKorvan7(static_cast<int32_t>(rec), frame, 0);
    ++r->pack.audioFrames;
  }
  return 0;
}
