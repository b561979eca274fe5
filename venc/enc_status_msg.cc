/*
 * Reports the local channels' status records to chip 0 over PCIV. The channel range is cut into
 * runs that fit one message body, each holding its first and last channel and then the records,
 * and one lock keeps concurrent reports from interleaving.
 */
#include "venc/enc_status_msg.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/cascade_chan_map.h"
#include "core/osal/osal.h"
#include "core/pciv_msg.h"
#include "core/shared_word.h"
#include "core/vi_type.h"
#include "core/wire/dsp_init_para.h"
#include "core/wire/le.h"

// With the next assertion, this pins the record count to the largest that fits.
static_assert(kEncStatusHeadLen + kEncStatusRecsPerMsg * sizeof(ChanStatusRec) <= kPcivMsgMaxBody);
static_assert(kEncStatusHeadLen + (kEncStatusRecsPerMsg + 1) * sizeof(ChanStatusRec) > kPcivMsgMaxBody);

namespace {
OsalMutex g_statusSendLock;
}  // namespace

// Returns 0 when there is nothing to report, as on chip 0 itself.
int32_t SendEncStatusToMaster() {
  const DspInitPara* dip = g_pDspInitPara;
  if (!dip || !IsCascadeViType(dip->viType) || dip->dspIdx == 0) return 0;
  const DspChanRange r = *g_pLocalChanRange;
  if (r.count == 0) return 0;
  if (r.first > r.last || r.last >= 32) {
    printf("SendEncStatusToMaster: channel range %u-%u outside the status records, not sent\n", r.first, r.last);
    return -1;
  }
  std::lock_guard<OsalMutex> g(g_statusSendLock);
  // One buffer is refilled per message; the head's length covers a shorter last run.
  auto msg = std::make_unique<PcivMsg>();
  int32_t ret = 0;
  for (uint32_t first = r.first; first <= r.last; first += kEncStatusRecsPerMsg) {
    uint32_t last = first + kEncStatusRecsPerMsg - 1 < r.last ? first + kEncStatusRecsPerMsg - 1 : r.last;
    uint32_t count = last - first + 1;
    msg->head = {0, PCIV_MSG_CHAN_STATUS, kEncStatusHeadLen + count * static_cast<uint32_t>(sizeof(ChanStatusRec)), 0};
    wire::WrLe32(msg->body, first);
    wire::WrLe32(msg->body + 4, last);
    // The detection, period and stream threads keep writing the records.
    CopySharedWords(msg->body + kEncStatusHeadLen, dip->chanStatus[first].word,
                    count * sizeof(ChanStatusRec) / sizeof(uint32_t));
    // A failed send is remembered, but the remaining runs still go out.
    if (PCIV_SendMsg(0, PCIV_MSGPORT_REPORT, msg.get()) != 0) {
      printf("send enc status to master chip err\n");
      ret = -1;
    }
  }
  return ret;
}
