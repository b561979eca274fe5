// The decoder start-up: records, input rings, joint buffers, demultiplexers and
// frame rings of every decode channel.
#include <cstdio>
#include <cstdlib>

#include "core/mmz_mem.h"
#include "core/start_trace.h"
#include "core/wire/dsp_init_para.h"
#include "platform/mpi_sys.h"
#include "vdec/dec_chn.h"
#include "vdec/dec_demux_glue.h"
#include "vdec/demux/skip_ref.h"
#include "vdec/vdec_start.h"

namespace {

constexpr uint32_t kRingSpare = 65536;      // room behind the ring for wrapped units
// The slice is 524288 bytes of ring plus the 65536 spare bytes.
constexpr uint32_t kMmzBlockSlice = 589824;  // one channel's slice of the "decBuf" block
constexpr uint32_t kDefaultWidth = 704, kDefaultHeight = 576;

// Rounds up to whole 4096-byte pages: 1 becomes 4096, while 4096 stays as it is.
uint32_t Align4k(uint32_t n) { return (n + 4095) & ~4095u; }

// The host reaches the ring through its physical address: words 0 and 1 carry it.
void DescribeRing(DecRingDesc* desc, uint32_t phy, uint32_t size) {
  *desc = {};
  // The whole record was zeroed first, so offsets left from an earlier run are gone and the ring
  // starts empty.
  desc->phyAddr = phy;
  desc->ringAddr = phy;
  desc->size = size;
}

// Gives the channel its ring from one of two sources: a slice of the shared block when there is
// one, otherwise an allocation of its own. The ring state and the host's descriptor are filled
// only once memory is there.
bool AllocInputRing(DspInitPara* d, uint32_t c, const DecBufferPlan& plan, uint32_t blockPhy, uint8_t* blockVirt) {
  DecInputState& s = g_DecInputState[c];
  uint32_t phy = 0;
  void* virt = nullptr;
  uint32_t size = plan.inputRingSize;
  if (blockVirt) {
    // The slice fixes the ring size here and the plan's size is not used. Channel 2 starts 1179648
    // bytes into the block, and its spare room ends exactly where channel 3 begins.
    size = kMmzBlockSlice - kRingSpare;
    phy = blockPhy + c * kMmzBlockSlice;
    virt = blockVirt + static_cast<size_t>(c) * kMmzBlockSlice;
    g_vDecParam[c].bInMmzBlock = 1;
  } else {
    char name[32];
    snprintf(name, sizeof(name), "decInBuf%u", c);
    // The spare room is part of the allocation but not of ringSize, so the host is never told of
    // it.
    if (AllocMmzMem(Align4k(size + kRingSpare), &phy, &virt, name, 0) != 0) {
      puts("not enough mem for decode back buf");
      return false;
    }
  }
  s.in.ringBuf = static_cast<uint8_t*>(virt);
  s.in.ringSize = size;
  s.in.ringSpare = kRingSpare;
  s.ringPhy = phy;
  s.desc = &d->decRing[c];
  DescribeRing(s.desc, phy, size);
  return true;
}

// 0 to go on, -1 to end the start-up.
int32_t AllocJointBuf(uint32_t viType, uint32_t c, const DecBufferPlan& plan) {
  vDecParam& p = g_vDecParam[c];
  if (plan.jointBufMem == DecMem::kHeap) {
    p.pStreamJointBuf = static_cast<uint8_t*>(malloc(plan.jointBufSize));
    if (!p.pStreamJointBuf) {
      printf("Func:%s, line %d, pStreamJointBuf malloc failed, chan %d\n", "InitDecoder", __LINE__, c);
      // A failed heap allocation does not end the start-up: the channel goes on with a null joint
      // buffer and its length unset. A failed MMZ allocation below does end it.
      return 0;
    }
  } else {
    char name[32];
    snprintf(name, sizeof(name), "VdecJointBuf%u", c);
    void* virt = nullptr;
    const int32_t r = AllocMmzMem(plan.jointBufSize, &p.jointPhy, &virt, name, 1);
    if (r != 0) {
      printf("func %s line %d AllocMmzMem failed err=%d\n", "InitDecoder", __LINE__, r);
      return -1;
    }
    p.pStreamJointBuf = static_cast<uint8_t*>(virt);
  }
  (void)viType;
  p.StreamJointBufLen = plan.jointBufSize;
  return 0;
}

// Cannot fail the start-up. Without memory the channel keeps a null ring of size 0, and the
// remaining fields are still set.
void AllocFrameRing(uint32_t c, const DecBufferPlan& plan) {
  DecFrameRing& f = g_DecFrameRing[c];
  void* virt = nullptr;
  if (plan.frameRingMem == DecMem::kHeap) {
    virt = malloc(plan.frameRingSize);
  } else {
    char name[32];
    snprintf(name, sizeof(name), "decBuf%u", c);
    uint32_t phy = 0;
    const int32_t r = AllocMmzMem(plan.frameRingSize, &phy, &virt, name, 1);
    if (r != 0) {
      printf("chan  %d [vDecParam] AllocMmzMem  memory failed 0x%x\n", c, r);
      // virt is the only sign of success for the lines below, so it must be null here whatever the
      // failed call left in it.
      virt = nullptr;
    }
  }
  f.ringBuf = static_cast<uint8_t*>(virt);
  // Records that the memory came from malloc, which decides how it has to be released.
  f.onHeap = plan.frameRingMem == DecMem::kHeap && virt;
  f.size = virt ? plan.frameRingSize : 0;  // no ring: command 147 refuses the channel
  f.expectnew = 1;
  f.ringWord = -1;
  f.expectend = f.wIdx = f.rIdx = 0;
}

// Steps of one decode channel; false ends the start-up.
bool InitDecodeChan(DspInitPara* d, uint32_t c, uint32_t blockPhy, uint8_t* blockVirt) {
  vDecParam& p = g_vDecParam[c];
  p.chan = c;
  p.audioOn = 0;
  p.zoomChan = 1;
  p.vdecChan = -1;
  p.voChn[0] = p.voChn[1] = p.voChn[2] = c;
  p.width = kDefaultWidth;
  p.height = kDefaultHeight;
  g_DecInputState[c].chan = c;
  g_DecInputState[c].in.chan = c;
  const DecBufferPlan plan = DecBuffersFor(d->viType, c);
  // The result is not checked, so a channel without a ring still gets its other parts.
  // DecDownloadPass stays idle while desc or ringBuf is null.
  AllocInputRing(d, c, plan, blockPhy, blockVirt);
  if (AllocJointBuf(d->viType, c, plan) != 0) return false;
  if (int32_t r = InitPsDemux(c, &g_DecInputState[c].psDemux); r != 0) {
    printf("InitPsDemux failed err=%d\n", r);
    return false;
  }
  if (int32_t r = SkipRefVdecCreate(&p.skipRefCtrl, DecDemuxLog()); r != 0) {
    printf("func %s line = %d SkipRefVdecCreate error with %#x\n", "InitDecoder", __LINE__, r);
    return false;
  }
  AllocFrameRing(c, plan);
  return true;
}

}  // namespace

int32_t InitDecoder() {
  if (int32_t r = StartTraceNote(__func__); r != 0) return r;
  InitDecodeAbility();
  DspInitPara* d = g_pDspInitPara;
  if (!d) return -1;
  // Answers 0, not an error: decoding is set up only on chip index 0, and not at all for viType 2.
  if (d->dspIdx != 0 || d->viType == 2) {
    printf("do not init decoder viType = %d, dspIdx = %d\n", d->viType, d->dspIdx);
    return 0;
  }
  uint32_t decCnt = d->decChanCnt;
  if (decCnt > kDecChanMax) {
    printf("[InitDecoder] decChanCnt %u above %u, %u set up\n", decCnt, kDecChanMax, kDecChanMax);
    // Only the local count is cut; the host's decChanCnt keeps its value.
    decCnt = kDecChanMax;
  }
  const uint32_t ipc = d->IpcChanCnt <= 32 ? d->IpcChanCnt : 32;
  // Three consecutive indexes behind the IPC range: 4 IPC channels give 40, 41 and 42, and the cap
  // of 32 gives 96, 97 and 98.
  g_ZeroChanIdx = 2 * ipc + 32;
  g_ReverseDstIdx = 2 * ipc + 33;
  g_Kv7ChanIdx = 2 * ipc + 34;
  // Covers all kDecParamCnt records, not just the decCnt in use, and has to come before the
  // channel loop, which stores its buffers in them.
  for (uint32_t i = 0; i < kDecParamCnt; ++i) ClearDecRecords(i);
  uint32_t blockPhy = 0;
  void* blockVirt = nullptr;
  // Only this board type shares one block. Elsewhere blockVirt stays null, which is what sends
  // AllocInputRing to its per-channel allocation.
  if (d->viType == 7 && decCnt > 0) {
    // Four channels ask for 2359296 bytes.
    const uint32_t size = decCnt * kMmzBlockSlice;
    printf("<InitDecoder>MmzAlloc mem u32Size=%d\n", size);
    const HI_S32 r = HI_MPI_SYS_MmzAlloc(&blockPhy, &blockVirt, "decBuf", nullptr, size);
    if (r != HI_SUCCESS) {
      printf("<InitDecoder>MmzAlloc failed 0x%x\n", r);
      return r;
    }
  }
  printf("[InitDecoder] start init decoder decChanCnt = %d\n", decCnt);
  for (uint32_t c = 0; c < decCnt; ++c) {
    if (!InitDecodeChan(d, c, blockPhy, static_cast<uint8_t*>(blockVirt))) return -1;
  }
  // One set bit among the low four of the mask word turns the records off: a mask of 0x10 leaves
  // them on, 0x11 does not.
  g_VdecZoneRecOn = d->viType == 34 && (d->reserved[reserved_word::kChanMask] & 0xF) == 0;
  if (g_VdecZoneRecOn) VdecZoneRecsInit(g_VdecZoneRec);
  puts("[InitDecoder]  OK");
  return 0;
}
