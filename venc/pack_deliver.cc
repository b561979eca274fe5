/*
 * Turns one encoded frame into a context and hands the packed result on. PackFrameBegin has to
 * succeed first, because the later steps read the record, PTS, key flag and format words it fills.
 * Packers then write behind the kRecordHeadSize bytes left free in the shared pack buffer.
 * UpdateRecStore precedes DeliverPsRecord, which reads the store types it sets, and FillRecordHead
 * waits until the packed length is known. The chip with dspIdx 0 feeds the stream pools itself;
 * others send the record to the host.
 */
#include "venc/pack_deliver.h"

#include <cstdio>
#include <cstring>

#include "core/chan_statistics.h"
#include "core/dsp_init_para.h"
#include "core/pciv_sender.h"
#include "core/shared_word.h"
#include "core/sys_time.h"
#include "venc/pack/priv_frame.h"
#include "venc/relay_flags.h"
#include "venc/stream_head_words.h"
#include "venc/stream_pack.h"
#include "venc/stream_pool.h"

namespace {

// The pool's record-the-sub-stream word of a local or camera main record.
uint32_t PoolRecordSub(const EncCtrl& e) {
  // Called only after IsDspIdx0 returned true, which proves g_pDspInitPara non-null. An IPC main
  // record finds its pool by its offset from kIpcMainRecord modulo 32, so offset 33 reads pool 1;
  // a record matching neither case yields 0.
  const DspInitPara* d = g_pDspInitPara;
  const RecPoolDesc* p = nullptr;
  if (e.chanMode == ENC_MODE_LOCAL && e.mainIdx < 32) p = &d->recPool[e.mainIdx];
  if (e.chanMode == ENC_MODE_IPC && e.mainIdx >= kIpcMainRecord) p = &d->ipcRecPool[(e.mainIdx - kIpcMainRecord) % 32];
  return p ? __atomic_load_n(&p->word[rec_pool::kRecordSub / 4], __ATOMIC_ACQUIRE) : 0;
}

}  // namespace

bool IsDspIdx0() { return g_pDspInitPara && g_pDspInitPara->dspIdx == 0; }

void FrameDateTime(uint64_t ptsUs, SysTime* sysTime, PrivDateTime* dateTime) {
  // Seconds and larger units come from the clock, milliseconds from the PTS: 1,234,567 us gives
  // 1234 % 1000 = 234.
  GetSysTime(sysTime);
  const SysTime& t = *sysTime;
  *dateTime = {t.year, t.month, t.day, t.hour, t.minute, t.second, static_cast<uint32_t>((ptsUs / 1000) % 1000)};
}

uint32_t StreamFormatBits(bool sub) {
  uint32_t v = 0;
  if (g_pDspInitPara)
    std::memcpy(&v, g_pDspInitPara->streamBlock + (sub ? stream_block::kSubPacketType : stream_block::kPacketType), 4);
  return v;
}

bool PackFrameBegin(int32_t rec, const VENC_STREAM_S* f, bool video, TooLongLine tooLong, PackFrameCtx* c) {
  EncCtrl* e = EncRecord(static_cast<uint32_t>(rec));
  const StreamPackBufs& b = g_StreamPackBufs;
  if (!e || !f || !f->pstPack || f->u32PackCount == 0 || f->u32PackCount > kEncPackMax) {
    printf("func %s rec %d: no frame to pack\n", __func__, rec);
    return false;
  }
  if (!b.packBuf || !b.frameBuf) {
    printf("func %s rec %d: no pack buffer, frame dropped\n", __func__, rec);
    return false;
  }
  *c = PackFrameCtx{};
  c->rec = rec;
  c->e = e;
  c->sub = e->bSub != 0;
  c->video = video;
  uint64_t len = 0;
  // The sum is 64-bit so that several 32-bit lengths cannot wrap and slip under the size test
  // below. An empty piece may have a null address.
  for (uint32_t i = 0; i < f->u32PackCount; ++i) {
    const VENC_PACK_S& p = f->pstPack[i];
    for (int k = 0; k < 2; ++k) {
      if (p.u32Len[k] && !p.pu8Addr[k]) {
        printf("func %s rec %d: pack %u piece %d without data\n", __func__, rec, i, k);
        return false;
      }
      len += p.u32Len[k];
    }
  }
  // Holds back 65,536 bytes for what packing adds to the payload: with a 1,048,576-byte buffer, a
  // frame of 983,040 bytes is already refused.
  if (len + 65536 >= b.packBufSize) {
    if (tooLong == TooLongLine::kTs)
      printf("the frame enc out is overflow!!!!---encOutLen:%d\n", static_cast<uint32_t>(len));
    else
      printf("Es len is too long! chan=%d,es_len=%d bps=%d fps=0x%x\n", rec, static_cast<uint32_t>(len),
             LoadShared(g_EncParam[rec].bitRate), LoadShared(g_EncParam[rec].frameRate));
    return false;
  }
  c->esLen = static_cast<uint32_t>(len);
  c->pts = f->pstPack[0].u64PTS;
  c->pts45k = Pts45k(c->pts);
  // The key test counts packs instead of parsing NAL units: a video frame of four packs is key,
  // one of two is not. Frames of IPC records are never marked key here.
  c->key = video && (e->chanMode == ENC_MODE_IPC ? false : f->u32PackCount > 2);
  FrameDateTime(c->pts, &c->sysTime, &c->dateTime);
  // Both forms of the time are replaced, because the record head takes its date from dateTime but
  // its second from sysTime, which the record pool receives too.
  if (e->bRelay && IsDspIdx0()) {
    // A relayed frame keeps the date-time its capturing chip gave it.
    const PrivDateTime& t = e->relayTime;
    c->dateTime = t;
    c->sysTime.year = static_cast<uint16_t>(t.year);
    c->sysTime.month = static_cast<uint16_t>(t.month);
    c->sysTime.day = static_cast<uint16_t>(t.day);
    c->sysTime.hour = static_cast<uint16_t>(t.hour);
    c->sysTime.minute = static_cast<uint16_t>(t.minute);
    c->sysTime.second = static_cast<uint16_t>(t.second);
  }
  c->formatBits = StreamFormatBits(c->sub);
  c->netStore = c->sub ? SubNetStoreType : NetStoreType;
  return true;
}

uint32_t GatherFramePieces(const VENC_STREAM_S* f, uint8_t* out) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < f->u32PackCount; ++i)
    for (int k = 0; k < 2; ++k) {
      const VENC_PACK_S& p = f->pstPack[i];
      if (!p.u32Len[k]) continue;
      std::memcpy(out + n, p.pu8Addr[k], p.u32Len[k]);
      n += p.u32Len[k];
    }
  return n;
}

// When the wanted value goes from 0 to 1, main frames stay selected until a sub key frame arrives,
// so the newly chosen stream starts at a frame that decodes alone. Audio and non-key frames never
// flip the word; they only reapply it to the store types.
void UpdateRecStore(PackFrameCtx* c) {
  const uint32_t mainRec = c->e->mainIdx;
  if (IsDspIdx0()) {
    const uint32_t want = PoolRecordSub(encCtrl[mainRec < kEncRecordCount ? mainRec : 0]);
    const uint32_t cur = RelayRecordWord(mainRec);
    // Switch only at a key frame of the stream the new value selects.
    if ((want != 0) != (cur != 0) && c->video && c->key && c->sub == (want != 0)) SetRelayRecordWord(mainRec, want);
  }
  if (RelayRecordWord(mainRec)) {
    RecStoreType &= ~1u;
    SubRecStoreType = 1;
  } else {
    RecStoreType |= 1u;
    SubRecStoreType = 0;
  }
}

void FillRecordHead(PackFrameCtx* c, uint32_t recordType, uint32_t dataLen) {
  EncPackHandles& h = c->e->pack;
  const int k = c->video ? 0 : 1;
  const uint64_t last = h.lastPts[k];
  // Video and audio keep separate last PTS values but advance one shared h.ms. The step is 0 for
  // the first frame or a PTS that does not advance; from 1,000,000 to 1,040,000 us it is 40.
  const uint32_t deltaMs = last && c->pts > last ? static_cast<uint32_t>((c->pts - last) / 1000) : 0;
  h.lastPts[k] = c->pts;
  const uint32_t ms = PrivMsAccumStep(&h.ms, recordType, true, c->sysTime.second, deltaMs);
  uint8_t* head = g_StreamPackBufs.packBuf;
  std::memset(head, 0, kRecordHeadSize);
  FillPrivFrameHeader(head, recordType, dataLen, c->e->encWidth, c->e->encHeight, PackDateTime(c->dateTime), ms);
}

void SendRecordToHost(const PackFrameCtx& c, uint32_t recordType, const uint8_t* data, uint32_t len) {
  PcivStreamHead h{};
  h.magic = PCIV_STREAM_MAGIC;
  h.dataLen = len;
  h.chan = static_cast<uint32_t>(c.rec);
  stream_head::Put(&h, stream_head::kType, recordType);
  stream_head::Put(&h, stream_head::kLength, len);
  stream_head::Put(&h, stream_head::kPtsLow, static_cast<uint32_t>(c.pts));
  stream_head::Put(&h, stream_head::kPtsHigh, static_cast<uint32_t>(c.pts >> 32));
  stream_head::Put(&h, stream_head::kFrameCount, c.e->pack.videoFrames);
  stream_head::Put(&h, stream_head::kKeyFrame, c.key ? 1 : 0);
  if (PciSendDataByType(PCIV_SEND_STREAM, data, &h, 0) != 0) printf("chan %d record type %u not sent\n", c.rec, recordType);
}

void DeliverPsRecord(PackFrameCtx* c, uint32_t recordType, uint32_t dataLen) {
  uint8_t* buf = g_StreamPackBufs.packBuf;
  if (!IsDspIdx0()) {
    SendRecordToHost(*c, recordType, buf, dataLen + kRecordHeadSize);
    return;
  }
  const uint32_t recStore = c->sub ? SubRecStoreType : RecStoreType;
  const bool flag = RelayRecordWord(c->e->mainIdx) != 0;
  // The flag admits one stream to the record pool: main frames while it is 0, sub frames
  // otherwise. The pool gets the data without the record head; for video, the last info word holds
  // the length shifted left with bit 0 set, so 1,000 bytes give 2,001.
  if ((recStore & 1) && c->sub == flag) {
    PoolFrameInfo info{c->sysTime, c->pts45k, c->video ? 1u : 0u, static_cast<uint32_t>(c->pts),
                       static_cast<uint32_t>(c->pts >> 32), c->video ? (dataLen << 1) | 1 : 0};
    SendStreamToRecPool(c->rec, reinterpret_cast<const char*>(buf + kRecordHeadSize), dataLen,
                        static_cast<int32_t>(recordType), info);
  }
  if (c->netStore & (PT_PS | PT_PS_NET_HEAD)) {
    if (c->formatBits & PT_PS_NET_HEAD)
      SendStreamToNetPool(c->rec, buf, dataLen + kRecordHeadSize, c->video);
    else
      SendStreamToNetPool(c->rec, buf + kRecordHeadSize, dataLen, c->video);
  }
}

void CountPacked(const PackFrameCtx& c, uint32_t bytes) {
  const uint32_t chan = c.e->mainIdx;
  // Audio adds to the byte count but not to the frame count. IPC records and indexes from 32 up
  // are left out, which keeps the array access in range.
  if (c.e->chanMode != ENC_MODE_LOCAL || chan >= 32) return;
  EncChanStat& s = g_EncChanStat[chan];
  // Words 8-11: main bytes, main frames, sub bytes, sub frames.
  const uint32_t base = kEncStatFirst + (c.sub ? 2 : 0);
  ChanStatAdd(&s.word[base], bytes);
  if (c.video) ChanStatAdd(&s.word[base + 1], 1);
}
