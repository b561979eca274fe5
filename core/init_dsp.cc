/*
 * Takes one chip, alone or in a cascade, from the host's parameter block to the ready state.
 * InitDsp runs the helpers in a fixed order: the block is published and clamped, some variants get
 * forced values, the counts are copied out, then the platform and the subsystems start. In a
 * cascade, position 0 sends the parameters to the further chips before starting its own subsystems
 * and waits for them afterwards. The block stays in use through g_pDspInitPara, so it has to
 * outlive the call.
 */
#include "core/init_dsp.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "analysis/analysis_start.h"
#include "audio/audio_start.h"
#include "core/cascade_chan_map.h"
#include "core/cascade_master.h"
#include "core/dispatcher.h"
#include "core/dsp_chan_counts.h"
#include "core/dsp_period.h"
#include "core/chan_statistics.h"
#include "core/init_para_unpack.h"
#include "core/init_sys.h"
#include "core/mmz_mem.h"
#include "core/module_pool.h"
#include "core/msg_loop.h"
#include "core/pciv_msg.h"
#include "core/pciv_sender.h"
#include "core/shared_word.h"
#include "core/task_status.h"
#include "core/vi_type.h"
#include "core/wire/slave_init_para.h"
#include "platform/shell.h"
#include "vdec/vdec_start.h"
#include "venc/enc_aes_cmd.h"
#include "venc/venc_start.h"
#include "vin/vin_start.h"
#include "vout/osd/osd_start.h"
#include "vout/vout_start.h"

namespace {

constexpr int32_t kTaskStack = 40960;
// Given to each chip's message separately, so it is 200 seconds per chip and not for the whole
// cascade.
constexpr int32_t kSlaveWaitMs = 200000;

int DefaultTaskStart(int32_t prio, int32_t stackSize, OsalEntry entry, void* arg) {
  return OSAL_TaskCreate(nullptr, prio, stackSize, entry, 1, arg);
}
InitDspTaskStart g_taskStart = DefaultTaskStart;

// Handed to EncAesCmdConfigure as a callback. The range test has to come before viParam is
// indexed.
bool OwnsInputChan(uint32_t chan) {
  return chan < kViParamCnt && viParam[chan].ownerChip == g_pDspInitPara->dspIdx;
}

bool IsAny(uint32_t v, std::initializer_list<uint32_t> set) {
  for (uint32_t s : set)
    if (v == s) return true;
  return false;
}

// `max` itself is allowed: with a limit of 32, 32 stays and 40 becomes 32. The change is made in
// the host's block, so later readers see the clamped value.
void Clamp(uint32_t* pValue, uint32_t max, const char* name) {
  if (*pValue <= max) return;
  printf("InitDsp: %s=%u is more than %u, using %u\n", name, *pValue, max, max);
  *pValue = max;
}

void SetLogLevels() {
  plat::ShellRun("echo \" vi=0\" > /proc/umap/logmpp");
  plat::ShellRun("echo \" vda=0\" > /proc/umap/logmpp");
  plat::ShellRun("echo \" pciv=0\" > /proc/umap/logmpp");
  plat::ShellRun("echo \" pcivfmw=0\" > /proc/umap/logmpp");
}

// Runs before ClampInitCounts, so the log shows the counts as the host gave them.
void PrintConfig(const DspInitPara* d) {
  printf("*** [HI3531] DSP Build Time: [%s %s] ***  viType=%d  aiType=%d,support720:%d bDvs %d\n", __DATE__,
         __TIME__, d->viType, d->aiType, d->support720, d->bDvs);
  printf("--bSupportZeroEncode=%d maxD1EncChns=%d NetOsdType=%d dspIdx=%d boardType=%d boardTypeEx=%d "
         "machineType=%#x dispMode=%d menuDispChan %d--\n",
         d->bSupportZeroEncode, d->maxD1EncChns, d->NetOsdType, d->dspIdx, d->boardType, d->boardTypeEx,
         d->machineType, d->dispMode, d->menuDispChan);
  printf("--encChanCnt=%d decChanCnt=%d dispChanCnt=%d,IpcChanCnt = %d, dspIdx=%d,korvan7AesCnt %d-packetType "
         "0x%x,subPacketType 0x%x-\n",
         d->encChanCnt, d->decChanCnt, d->dispChanCnt, d->IpcChanCnt, d->dspIdx, d->korvan7AesCnt,
         StreamBlockWord(d, stream_block::kPacketType), StreamBlockWord(d, stream_block::kSubPacketType));
}

void PrintReserved(const DspInitPara* d) {
  printf("--reserved:");
  for (uint32_t i = 0; i < 15; ++i) printf("[%d] = %x,", i, d->reserved[i]);
  printf("\n");
  printf("--bdvs=%d audioChanCnt %d audioAdType %d--\n", d->bDvs, d->audioChanCnt, d->audioAdType);
  printf("--reserved[5]=%d --\n", d->reserved[reserved_word::kG711Law]);
  // More than printing: this sets the audio law, before InitAudio runs. 1 selects A-law, every
  // other value u-law.
  g_AudioG711Law = d->reserved[reserved_word::kG711Law] == 1;
  printf(g_AudioG711Law ? "--audio encode & decode type is G711_A --" : "--audio encode & decode type is G711_U --");
  printf("\n--talkBackType=%d device_info=%d--\n", StreamBlockWord(d, stream_block::kTalkBackType), d->device_info);
}

void SetupStatusRecords(DspInitPara* d) {
  for (ChanStatusRec& r : d->chanStatus) {
    r = {};
    r.word[chan_status::kReportedStd] = 2;
  }
  for (ChanStatusRec& r : d->extraChanStatus) {
    r = {};
    r.word[chan_status::kReportedStd] = 2;
  }
  std::memset(d->decStatus, 0, sizeof(d->decStatus));
  std::memset(d->decStatus2, 0, sizeof(d->decStatus2));
  std::memset(d->ipcStatus, 0, sizeof(d->ipcStatus));
  for (IpcChanStat& s : g_IpcChanStat) s = {};
}

void InitSlaves(const DspInitPara* d) {
  // The block is 314,252 bytes, so it goes on the heap. With nothrow a failed allocation gives
  // null, which ends the function with nothing sent.
  std::unique_ptr<uint8_t[]> wire(new (std::nothrow) uint8_t[slave_init::kSize]);
  if (!wire) {
    printf("init slave dsp: no memory for the parameters\n");
    return;
  }
  // Packed once for all chips, after the clamping and the forced values, so the wire carries the
  // adjusted encoder count and board type.
  PackInitPara(d, wire.get());
  for (int32_t k = 0; k < g_RemoteChips.count; ++k) {
    printf("init slave dsp, slave Idx=%d...", k);
    SendInitParaToSlave(k, wire.get());
    printf("done\n");
  }
}

void AllocArmBuf(DspInitPara* d) {
  printf("armNeedBufLen = %d bEnableCache=%d\n", d->armNeedBufLen, 0);
  // Only position 0 allocates, and only for a length other than 0. If the allocation fails,
  // armBufAddr keeps its old value.
  if (!d->armNeedBufLen || d->dspIdx != 0) return;
  uint32_t phys = 0;
  void* virt = nullptr;
  // The word is shared with the host: it carries the block's physical address.
  if (AllocMmzMem(d->armNeedBufLen, &phys, &virt, "buf for arm", 1) == 0) d->armBufAddr = phys;
}

void StartSubsystems(DspInitPara* d) {
  InitModulePool();
  InitModuleChan();
  InitCmdMutex();
  InitNosignalImg();
  InitDecNosignalImg();
  InitStreamPack();
  InitStreamPool();
  if (d->viType == 33) InsmodTp2823();
  GetTp2802Build();
  InitAudio();
  InitVi();
  InitDecoder();
  InitIpc();
  InitVpssForVdec();
  InitAes();
  InitOsd();
  AllocMenuBuf();
  InitVideoDetect();
  InitEncode();
  // Set between InitEncode and InitVo, well ahead of readyFlag. The release order makes the writes
  // before it visible to a reader that loads the flag with acquire.
  __atomic_store_n(&d->encReadyFlag, 1, __ATOMIC_RELEASE);
  InitVo();
  if (d->dspIdx == 0) DSP_recoder_init();
}

void CopyFonts(const DspInitPara* d) {
  // Bit 1 decides: 2 and 3 copy, 1 and 4 do not.
  if (!(d->NetOsdType & 2)) return;
  if (g_pOsdAsciiFont) std::memcpy(g_pOsdAsciiFont, d->asciiFont, kAsciiFontLen);
  if (g_pOsdFontLib) std::memcpy(g_pOsdFontLib, d->fontArea, kFontAreaLen);
}

void ReportInputStandards(DspInitPara* d) {
  for (uint32_t c = 0; c < 32; ++c) {
    uint32_t* w = d->chanStatus[c].word;
    // Read once, so both words below agree. Variant 20 with voStandard 2 reports 2 whatever the
    // input has; variant 8 reports vs itself.
    const uint32_t vs = LoadShared(viParam[c].vs);
    StoreShared(w[chan_status::kInputStd], vs);
    StoreShared(w[chan_status::kReportedStd], IsViType20To48(d->viType) ? d->voStandard : vs);
    StoreShared(w[chan_status::kSignal], 0);
  }
}

void WaitSlavesStarted() {
  auto msg = std::make_unique<PcivMsg>();
  for (int32_t k = 0; k < g_RemoteChips.count; ++k) {
    msg->head = {static_cast<uint32_t>(g_RemoteChips.ids[k]), PCIV_MSG_WAIT_START, 0, 0};
    SendMsgToSlave(msg.get(), PCIV_MSGPORT_CMD, 1, kSlaveWaitMs);
  }
  SyncPtsToSlaves(1);
}

void StartCoaxPtz(const DspInitPara* d) {
  bool keepalive = d->boardType == 27 && g_pLocalChanRange->count != 0;
  bool freqSync = d->boardType == 30;
  if (!keepalive && !freqSync) return;
  for (auto& p : coaxPeriod) p = 1;
  if (keepalive) {
    SendCoaxPtzStart();
    // Variants 46 to 48 send the start message but get no thread.
    if (d->viType < 46 || d->viType > 48) g_taskStart(60, kTaskStack, tskPtzBumpPeriod, nullptr);
  } else {
    g_taskStart(60, kTaskStack, tskPtzFreqSync, nullptr);
  }
  if (d->dspIdx == 1) SendAdBuildToMaster();
}

}  // namespace

// Null brings back the OSAL_TaskCreate routine.
void SetInitDspTaskStart(InitDspTaskStart start) { g_taskStart = start ? start : DefaultTaskStart; }
InitDspTaskStart GetInitDspTaskStart() { return g_taskStart; }

void ClampInitCounts(DspInitPara* d) {
  Clamp(&d->encChanCnt, kMaxEncChan, "encChanCnt");
  Clamp(&d->decChanCnt, kMaxDecChan, "decChanCnt");
  Clamp(&d->IpcChanCnt, kMaxIpcChan, "IpcChanCnt");
  Clamp(&d->dispChanCnt, kMaxDispChan, "dispChanCnt");
  Clamp(&d->dspIdx, kMaxDspIdx, "dspIdx");
}

uint32_t VcaChanNumFromCode(uint32_t code) { return code == 1 ? 1 : code == 16 ? 2 : 0; }

int32_t InitDsp(DspInitPara* pInitPara, HostDataCallback pCallback) {
  DspInitPara* d = pInitPara;
  g_HostDataCallback = pCallback;
  // Cleared before the pointer is published, so that a thread picking up the block does not find a
  // 1 left from an earlier start.
  __atomic_store_n(&d->readyFlag, 0, __ATOMIC_RELEASE);
  __atomic_store_n(&g_pDspInitPara, d, __ATOMIC_RELEASE);  // other threads poll IsDspReady
  SetLogLevels();
  PrintConfig(d);
  ClampInitCounts(d);
  InitTaskStatus();
  bool cascade = IsCascadeViType(d->viType);
  if (cascade && d->dspIdx == 0) InitPciv(0);
  PrintReserved(d);

  // Forced before the counts are copied and the parameters packed. Board type 16 also makes
  // StartCoaxPtz return at once, as it acts on 27 and 30 only.
  if (IsAny(d->viType, {1, 8, 9})) {
    d->boardType = 16;
    d->aiType = 0;
    d->decChanCnt = 16;
  }
  g_DspChanCnt = {d->encChanCnt, d->decChanCnt, d->IpcChanCnt, d->dispChanCnt};
  EncAesCmdConfigure({d->IpcChanCnt, OwnsInputChan});

  // Only cleared here: in the other cases the flag keeps the value it had before the start.
  if (IsAny(d->viType, {22, 23, 24, 31, 32, 33, 46, 47, 48}) && d->bSupportZeroEncode == 0) bHaveCvbsVo = 0;
  if (IsViType20To48(d->viType)) g_SdDispDecThreshold = 0;
  printf("bHaveCvbsVo = %d\n", bHaveCvbsVo);

  InitCascadeChanMap();
  SetupStatusRecords(d);
  if (d->dspIdx == 0) {
    if (cascade) InitSlaves(d);
    StopVoOutput();
  }

  g_ChanMaskCount = GetChanMaskCount();
  uint32_t vcaChanNum = VcaChanNumFromCode(d->reserved[reserved_word::kAnalyseChan]);
  printf("--------vcaChanNum %d----------\n", vcaChanNum);
  // A failure is printed and the start goes on; InitAnalyseParam below is treated the same way.
  if (InitSys(vcaChanNum) != 0) printf("init sys err\n");
  if (cascade) InitPciTrans();

  g_ViStdNtsc = g_SdStandard = d->voStandard != 2;
  AllocArmBuf(d);
  StartSubsystems(d);
  g_taskStart(60, kTaskStack, tskDspPeriod, nullptr);
  if (d->dspIdx == 0 && InitAnalyseParam(vcaChanNum) != 0) printf("InitAnalyseParam init failed\n");
  CopyFonts(d);
  ReportInputStandards(d);
  if (cascade && d->dspIdx == 0) WaitSlavesStarted();

  // Comes after WaitSlavesStarted, so on position 0 of a cascade the host sees 1 only when the
  // waits have returned.
  __atomic_store_n(&d->readyFlag, 1, __ATOMIC_RELEASE);
  StartCoaxPtz(d);
  printf("***** InitDsp OK*****\n");
  return 0;
}
