// InitVideoDetect: clears the module's state, prepares the snapshots where pictures
// can be taken and starts the detection and snapshot threads.
#include "analysis/video_detect.h"

#include <cstdlib>

#include "analysis/analysis_start.h"
#include "core/init_dsp.h"
#include "core/wire/dsp_init_para.h"
#include "vin/vi_helpers.h"

uint8_t* g_pJpgWorkBuf = nullptr;
uint32_t g_JpgWorkBufLen = 0;

namespace {

constexpr int32_t kTaskPrio = 65;
constexpr int32_t kTaskStack = 40960;

}  // namespace

// The range includes both ends: variants 20 and 48 get the large buffer, 19 and 49 the small one.
uint32_t JpgWorkBufLen(uint32_t viType) { return viType >= 20 && viType <= 48 ? 2048000 : 262144; }

int32_t InitVideoDetect() {
  const DspInitPara* d = g_pDspInitPara;
  const InitDspTaskStart start = GetInitDspTaskStart();
  ClearVideoDetectState();
  InitJpgSnapLock();
  const bool local = HasLocalViChan() != 0;
  // Position 0 also needs snapshots when it has only network cameras and no local inputs.
  if (local || (d->dspIdx == 0 && d->IpcChanCnt != 0)) {
    const uint32_t len = JpgWorkBufLen(d->viType);
    // A repeated start keeps the first buffer and its length, even if viType has changed. After a
    // failed allocation the snapshot code receives null with length 0.
    if (!g_pJpgWorkBuf) {
      g_pJpgWorkBuf = static_cast<uint8_t*>(std::malloc(len));
      g_JpgWorkBufLen = g_pJpgWorkBuf ? len : 0;
    }
    InitJpgSnap(g_pJpgWorkBuf, g_JpgWorkBufLen);
  }
  if (local) {
    InitMD();
    for (uint32_t c = 0; c < d->encChanCnt && c < 32; ++c) InitCdLock(c);
    InitMask();
    start(kTaskPrio, kTaskStack, TskProcessCD, nullptr);
    start(kTaskPrio, kTaskStack, TskProcEncJpeg, nullptr);
  }
  // Runs on every chip, and only this start's result is returned.
  return start(kTaskPrio, kTaskStack, tskSlaveJpeg, nullptr);
}
