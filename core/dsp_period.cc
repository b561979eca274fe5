/*
 * Runs a thread that turns event and byte counters into per-second rates and, on chips other than
 * the first of a cascade, follows the master's clock. Each statistics round measures the time
 * since the last one, takes the counters and writes the rates into the status records of the
 * shared parameter block; a further chip then sends its records to the master. The clock round
 * asks the master for its PTS, times the exchange and sets the local PTS only if the answer came
 * back fast enough. The thread waits for the ready flag first, since both rounds read the
 * parameter block without a null check.
 */
#include "core/dsp_period.h"

#include <cstdio>

#include "core/cascade_chan_map.h"
#include "core/chan_statistics.h"
#include "core/dsp_chan_counts.h"
#include "core/dsp_init_para.h"
#include "core/osal/osal.h"
#include "core/shared_word.h"
#include "core/pciv_msg.h"
#include "core/vi_type.h"
#include "core/wire/le.h"
#include "platform/clock.h"
#include "platform/mpi_sys.h"
#include "venc/enc_status_msg.h"
#include "venc/relay_flags.h"
#include "venc/venc_start.h"
#include "vin/vin_start.h"

// The counters of the round in progress, indexed like the status records. The sizes match
// kMaxEncChan, kMaxDecChan and kMaxIpcChan; the decoder and camera loops below are bounded by
// those constants, so the two must change together.
EncChanStat g_EncChanStat[32];
DecChanStat g_DecChanStat[32];
IpcChanStat g_IpcChanStat[32];

namespace {

constexpr uint64_t kPtsSyncMaxRoundTripUs = 30000;
constexpr int32_t kPtsReplyTimeoutMs = 2000;

timeval g_lastStatTime;  // only the period thread touches it

// Byte counter to bits per second. Rounding comes before the multiplication: 1,000,000 bytes over
// 40 tenths give 250,000 bytes, then 2,000,000 bits per second. The counter is taken, so each call
// starts a new count.
uint32_t BitRate(uint32_t* pCounter, uint32_t tenths) { return StatRate(ChanStatTake(pCounter), tenths) * 8; }
uint32_t Rate(uint32_t* pCounter, uint32_t tenths) { return StatRate(ChanStatTake(pCounter), tenths); }

// Refreshes the status record of one input channel from its counters and its input parameters. t
// is the length of the round in tenths of a second and applies to all rates.
void UpdateInputChan(DspInitPara* dip, uint32_t c, uint32_t t) {
  uint32_t* w = dip->chanStatus[c].word;
  uint32_t* n = g_EncChanStat[c].word;
  // The detection threads write the channel's words and the status record too; the
  // record goes to the host and the master chip as it stands, word by word.
  const ViParam& v = viParam[c];
  StoreShared(w[24], Rate(&n[9], t));
  StoreShared(w[23], Rate(&n[8], t));
  StoreShared(w[36], Rate(&n[13], t));
  StoreShared(w[21], BitRate(&n[12], t));
  StoreShared(w[20], BitRate(&n[11], t));
  StoreShared(w[22], BitRate(&n[10], t));
  uint32_t relay = BitRate(&n[14], t);
  // A channel with its relay flag set reports half: 500,000 bytes over 40 tenths make 1,000,000
  // bits per second, stored as 500,000.
  StoreShared(w[35], RelayFlagByte(c) ? relay / 2 : relay);
  // Variants 20 to 48 use the frame rate kept with the channel; for the others it follows from the
  // standard, 30 when vs is 1 and 25 for any other value.
  uint32_t fps = IsViType20To48(dip->viType) ? LoadShared(v.fps) : (LoadShared(v.vs) == 1 ? 30 : 25);
  for (uint32_t k : {25u, 26u, 27u, 34u}) StoreShared(w[k], fps);
  // Signal is 1 only if no loss is flagged and an input standard has been recorded; a channel
  // without a standard counts as having no signal.
  StoreShared(w[chan_status::kSignal], LoadShared(v.bLossSig) == 0 && LoadShared(w[chan_status::kInputStd]) != 0);
  for (uint32_t i = 0; i < 4; ++i) StoreShared(w[39 + i], GetChanBufLevel(c, i));
  // The results are dropped on purpose: the call is made to clear this range of counters, so that
  // they start the next round from zero.
  for (uint32_t k = kEncStatFirst; k <= kEncStatLast; ++k) ChanStatTake(&n[k]);
  switch (dip->boardType) {
    case 22: GetSdiStat_I2cRx(c); break;
    case 25: GetSdiStat_Mv4101(c); break;
    case 26: GetSdiStat_Cx25930(c); break;
    default: break;
  }
}

}  // namespace

// Adding half the divisor rounds to the nearest whole number: 3 events over 40 tenths give (30 +
// 20) / 40 = 1, while 1 event gives 30 / 40 = 0. The 64-bit count keeps the multiplication by 10
// from overflowing for 32-bit counters. A length of 0 gives 0 instead of a division by zero.
uint32_t StatRate(uint64_t count, uint32_t tenths) {
  return tenths ? static_cast<uint32_t>((count * 10 + tenths / 2) / tenths) : 0;
}

// Works in microseconds and drops the part below a tenth, so 3.95 s gives 39. Equal times, or a
// clock that went backwards, give 0, and a span too long for 32 bits is held at UINT32_MAX.
uint32_t ElapsedTenths(const timeval& from, const timeval& to) {
  int64_t us = (static_cast<int64_t>(to.tv_sec) - from.tv_sec) * 1000000 + (to.tv_usec - from.tv_usec);
  if (us <= 0) return 0;
  return us / 100000 > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(us / 100000);
}

// Half the round trip stands for the time the answer spent on its way, so 29,999 us adds 14,999.
// From 30,000 us on that estimate is refused and *pPts is left alone. A forced round takes the
// master's value as it is, however long the trip was.
bool PtsSyncTarget(uint64_t masterPts, uint64_t roundTripUs, uint32_t force, uint64_t* pPts) {
  if (force) {
    *pPts = masterPts;
    return true;
  }
  if (roundTripUs >= kPtsSyncMaxRoundTripUs) return false;
  *pPts = masterPts + roundTripUs / 2;
  return true;
}

void UpdateChanStatistics() {
  timeval now{};
  plat::WallClockNow(&now);
  uint32_t t = ElapsedTenths(g_lastStatTime, now);
  // Less than a tenth has passed, so no rate can be formed. Neither the counters nor the start
  // time are touched, and the next round covers the whole span.
  if (t == 0) return;
  g_lastStatTime = now;
  UpdateChanStatisticsOver(t);
}

void UpdateChanStatisticsOver(uint32_t t) {
  DspInitPara* dip = g_pDspInitPara;
  if (t == 0) return;
  const DspChanCounts& cnt = g_DspChanCnt;
  // Bounded by the served count and by the parameter array. Only channels this chip owns are
  // refreshed; the others keep their records and counters as they are.
  for (uint32_t c = 0; c < cnt.encChanCnt && c < kViParamCnt; ++c)
    if (viParam[c].ownerChip == dip->dspIdx) UpdateInputChan(dip, c, t);
  for (uint32_t d = 0; d < cnt.decChanCnt && d < kMaxDecChan; ++d) {
    uint32_t* w = dip->decStatus[d];
    uint32_t* n = g_DecChanStat[d].counter;
    w[17] = Rate(&n[0], t);
    w[18] = Rate(&n[1], t);
    w[4] = Rate(&n[2], t);
    w[5] = Rate(&n[3], t);
  }
  for (uint32_t i = 0; i < cnt.IpcChanCnt && i < kMaxIpcChan; ++i) {
    uint32_t* w = dip->ipcStatus[i];
    IpcChanStat& s = g_IpcChanStat[i];
    // The four main-stream counters go to words 21 to 24 and the four sub-stream counters to words
    // 6 to 9.
    for (uint32_t k = 0; k < 4; ++k) {
      w[21 + k] = Rate(&s.mainStream[k], t);
      w[6 + k] = Rate(&s.subStream[k], t);
    }
  }
  // Comes last, so the records sent carry the rates of this round. Chip 0 is the master and has
  // nobody to send to.
  if (IsCascadeViType(dip->viType) && dip->dspIdx != 0) SendEncStatusToMaster();
}

void SyncPtsFromMaster(uint32_t force) {
  const DspInitPara* dip = g_pDspInitPara;
  // Only a further chip of a cascade has a master to follow; elsewhere this returns without
  // asking.
  if (!IsCascadeViType(dip->viType) || dip->dspIdx == 0) return;
  HI_U64 t0 = 0, t1 = 0;
  // Read just before the request and again after the reply. Both readings come from the local
  // clock, so their difference is a true round trip even though the two chips disagree on the PTS.
  if (HI_S32 r = HI_MPI_SYS_GetCurPts(&t0); r != HI_SUCCESS) {
    printf("HI_MPI_SYS_GetCurPts failed 0x%x\n", r);
    return;
  }
  PcivMsg req{};
  PcivMsg reply{};
  req.head = {0, PCIV_MSG_GET_PTS, 0, 0};
  if (SendMsgToSlave(&req, PCIV_MSGPORT_REPORT, 1, kPtsReplyTimeoutMs, &reply) != 0) {
    printf("get pts from master chip timed out\n");
    return;
  }
  // The PTS is read as 8 bytes from the body, so a reply of another type or a shorter one is
  // dropped before it can be taken for a time.
  if (reply.head.MsgType != PCIV_MSG_ACK || reply.head.MsgLen < 8) {
    printf("get pts from master chip: reply type %u len %u, dropped\n", reply.head.MsgType, reply.head.MsgLen);
    return;
  }
  if (HI_S32 r = HI_MPI_SYS_GetCurPts(&t1); r != HI_SUCCESS) {
    printf("HI_MPI_SYS_GetCurPts failed 0x%x\n", r);
    return;
  }
  uint64_t masterPts = wire::RdLe64(reply.body);
  uint64_t roundTrip = t1 - t0;
  if (force)
    printf("Force Sync Pts Frome Mater sendPointPts=%llu,getPointPts=%llu,usedTimeUs =%llu masterPts=%llu\n",
           static_cast<unsigned long long>(t0), static_cast<unsigned long long>(t1),
           static_cast<unsigned long long>(roundTrip), static_cast<unsigned long long>(masterPts));
  uint64_t pts = 0;
  // A slow exchange leaves the PTS unchanged; the period thread asks again 60 ticks later.
  if (!PtsSyncTarget(masterPts, roundTrip, force, &pts)) return;
  if (HI_S32 r = HI_MPI_SYS_SyncPts(pts); r != HI_SUCCESS) printf("HI_MPI_SYS_SyncPts failed 0x%x\n", r);
}

void* tskDspPeriod(void*) {
  while (!IsDspReady()) plat::SleepUs(5000);
  SetThreadName("dspPeriod", 0);
  // Sets the start of the first round. From a zero time, the span would reach back to 1970 and the
  // first rates would come out near zero.
  plat::WallClockNow(&g_lastStatTime);
  // A tick is one pass with a sleep of a second, plus the work done in it. Starting at 1 keeps the
  // first pass from synchronising at once, as 0 % 60 would; the first statistics round comes after
  // three sleeps, when tick reaches 4.
  for (uint32_t tick = 1;; ) {
    if (tick % 60 == 0) SyncPtsFromMaster(0);
    plat::SleepUs(1000000);
    ++tick;
    if (tick % 4 == 0) UpdateChanStatistics();
  }
  return nullptr;
}
