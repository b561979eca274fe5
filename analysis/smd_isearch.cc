/*
 * Collects track entries into a search-index block and hands the block over when it is due.
 * ProcessSMDIsearch adds the frame's entry before it asks whether the interval has passed, so an
 * entry can leave in the same call. It then finishes the block, builds its header and passes both
 * to DeliverBlock, which uses the callback at position 0 and the shared stream buffer elsewhere.
 * The gather is marked sent whatever the delivery's outcome.
 */
#include "analysis/smd_isearch.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/cascade_master.h"
#include "core/data_block.h"
#include "core/pciv_sender.h"
#include "core/sys_time.h"
#include "core/wire/dsp_init_para.h"
#include "venc/pack_deliver.h"
#include "venc/stream_head_words.h"
#include "venc/stream_pack.h"

namespace {

void DeliverBlock(int32_t chan, const DataBlockHeader& h, const uint8_t* block, uint32_t total) {
  if (IsDspIdx0()) {
    if (g_HostDataCallback) g_HostDataCallback(&h, block, total);
    return;
  }
  // Held until the send returns, because the shared packBuf is both filled and sent from here.
  std::lock_guard<OsalMutex> lock(g_StreamPackLock);
  uint8_t* buf = g_StreamPackBufs.packBuf;
  const uint32_t len = static_cast<uint32_t>(sizeof h) + total;
  if (buf == nullptr || len > g_StreamPackBufs.packBufSize) {
    printf("ProcessSMDIsearch: chan %d block of %u bytes not sent\n", chan, total);
    return;
  }
  std::memcpy(buf, &h, sizeof h);
  std::memcpy(buf + sizeof h, block, total);
  PcivStreamHead head{};
  head.dataLen = len;
  head.chan = static_cast<uint32_t>(chan);
  head.markPieces = 1;
  stream_head::Put(&head, stream_head::kType, kSmdIndexDataType);
  stream_head::Put(&head, stream_head::kDeliveryCode, kSmdIndexCode);
  if (PciSendDataByType(PCIV_SEND_STREAM, buf, &head, 0) != 0)
    printf("ProcessSMDIsearch: chan %d block not sent\n", chan);
}

}  // namespace

void ProcessSMDIsearch(int32_t chan, IvsSearchGather* g, const SmdResult* result, const uint8_t* entry,
                       uint32_t time) {
  if (result != nullptr && result->track_ready) {
    // Returning here also skips the tick, so the gather's time does not advance.
    if (entry == nullptr) {
      printf("p_metadata_index NULL");
      return;
    }
    if (IvsSearchAddEntry(g, entry, result->track_start_sec, result->track_start_ms) == kIvsSearchBadLength)
      printf("smd data len error!!!! len=%d\n", IvsSearchEntryLength(entry));
  }
  if (!IvsSearchTick(g, time, kSmdIndexInterval)) return;

  uint32_t sec = 0, ms = 0;
  SysTime now{};
  GetSysTimeMs(&now, &sec, &ms);
  uint32_t span = 0;
  const int32_t total = IvsSearchFinishBlock(g, sec, ms, &span);
  // Without a finished block nothing is marked sent, so the entries stay for a later frame.
  if (total < 0) {
    printf("ProcessSMDIsearch: timep %u, minTimeSec %u, time_ms %u, minTimeMilSec %u, chan %d\n", sec,
           g->minTimeSec, ms, g->minTimeMilSec, chan);
    return;
  }
  DataBlockHeader h{};
  // The header takes milliseconds: a frame time of 40,000 becomes 40.
  InitDataBlockHeaderEx(&h, static_cast<uint32_t>(total), kSmdIndexDataType, static_cast<uint8_t>(chan), 0,
                        time / 1000, &now, 1, span);
  DeliverBlock(chan, h, g->pIndexBuf, static_cast<uint32_t>(total));
  IvsSearchMarkSent(g);
}
