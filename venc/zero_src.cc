// tskSendVoFrmToEnc: feeds the zero channel's encoders. Display 2 has no screen on
// this platform yet, so the thread stays in no-signal mode and sends the black
// picture at the video frame rate.
#include <cstdio>
#include <mutex>
#include <vector>

#include "core/dsp_init_para.h"
#include "core/osal/osal.h"
#include "platform/clock.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_venc.h"
#include "venc/enc_ctrl.h"
#include "venc/stream_fetch.h"

namespace {
constexpr uint32_t kNoSignalW = 704;
constexpr uint32_t kNoSignalMaxH = 576;
}  // namespace

void* tskSendVoFrmToEnc(void*) {
  while (!g_pDspInitPara || !__atomic_load_n(&g_pDspInitPara->readyFlag, __ATOMIC_ACQUIRE)) plat::SleepUs(50000);
  std::vector<uint8_t> pic(kNoSignalW * kNoSignalMaxH * 3 / 2);
  std::fill(pic.begin(), pic.begin() + kNoSignalW * kNoSignalMaxH, 16);
  std::fill(pic.begin() + kNoSignalW * kNoSignalMaxH, pic.end(), 128);
  SetThreadName("SendVoFrmToEnc", 0);
  const bool pal = g_pDspInitPara->voStandard == 2;
  const uint32_t h = pal ? 576 : 480;
  const uint64_t step = pal ? 40000 : 33000;
  uint64_t base = UINT64_MAX, frame = 1;
  for (;;) {
    if (!encCtrl[kZeroChanRecord].bRecvPic && !encCtrl[kZeroSubRecord].bRecvPic) {
      plat::SleepUs(5000);
      continue;
    }
    std::unique_lock<OsalMutex> g(g_ZeroSrcLock);
    HI_U64 now = 0;
    if (HI_S32 r = HI_MPI_SYS_GetCurPts(&now); r != HI_SUCCESS) {
      printf("func %s line %d HI_MPI_SYS_GetCurPts failed 0x%x\n", __func__, __LINE__, r);
      g.unlock();
      plat::SleepUs(5000);
      continue;
    }
    if (base > now) base = now;
    if (now < base + frame * step) {
      g.unlock();
      plat::SleepUs(5000);
      continue;
    }
    VENC_PIC_S p{kNoSignalW, h, pic.data(), pic.data() + kNoSignalW * kNoSignalMaxH, kNoSignalW, kNoSignalW, 0,
                 base + frame * step};
    for (uint32_t rec : {kZeroChanRecord, kZeroSubRecord})
      if (encCtrl[rec].bRecvPic && encCtrl[rec].bEncoderMade)
        HI_MPI_VENC_SendFrame(static_cast<VENC_GRP>(encCtrl[rec].VeGroup), &p);
    ++frame;
  }
  return nullptr;
}
