/*
 * Turns a sample rate into a code and hands it to the AD chip's driver by ioctl. The board variant
 * decides which device is opened. The descriptor is opened on first need and kept for later calls,
 * and a variant without a device returns 0 with nothing sent.
 */
#include "audio/audio_ex.h"

#include <fcntl.h>

#include <cstdio>

#include "core/wire/dsp_init_para.h"
#include "platform/dev.h"

namespace {
// -1 while no device is open.
int g_adAudioFd = -1;
}  // namespace

int32_t ConfigAdSampleRate(uint32_t rate) {
  const DspInitPara& p = *g_pDspInitPara;
  // Returns before the rate is looked at, so on this variant every rate is answered with 0.
  if (p.viType == 1 && p.dspIdx == 0) return 0;
  static constexpr uint32_t kRates[] = {8000, 16000, 32000, 44100, 48000};
  // The code is the position in kRates: 16000 gives 1 and 48000 gives 4. Reaching 5 means the rate
  // is not listed.
  uint32_t code = 0;
  while (code < 5 && kRates[code] != rate) ++code;
  if (code == 5) {
    printf("not support enSample:%d\n", rate);
    return -1;
  }
  if ((p.viType >= 46 && p.viType <= 48) || (p.boardType == 30 && p.boardTypeEx == 0)) {
    if (g_adAudioFd < 0) g_adAudioFd = DevOpen("/dev/tvidev", O_RDWR);
    if (g_adAudioFd < 0) {
      printf("open %s fail\n", "/dev/tvidev");
      return -1;
    }
  } else if (g_adAudioFd < 0 && p.viType >= 20 && p.viType <= 45) {
    // Other values of audioAdType leave the path null, and no device is opened.
    const char* path = p.audioAdType == 1 ? "/dev/tw2964dev" : p.audioAdType == 3 ? "/dev/cx268xx" : nullptr;
    if (path) {
      g_adAudioFd = DevOpen(path, O_RDWR);
      if (g_adAudioFd < 0) {
        printf("open %s fail\n", path);
        return -1;
      }
    }
    printf("*********** AD_SET_SAMPLE_RATE **************");
  }
  if (g_adAudioFd >= 0) {
    printf("config ai sample rate %d\n", code);
    if (DevIoctl(g_adAudioFd, AD_SET_SAMPLE_RATE, &code) < 0) {
      printf("ioctl AD_SET_SAMPLE_RATE err !!! ");
      // Dropping the descriptor makes the next call open the device again.
      CloseAdAudioDev();
      return -1;
    }
  }
  return 0;
}

void CloseAdAudioDev() {
  if (g_adAudioFd >= 0) DevClose(g_adAudioFd);
  g_adAudioFd = -1;
}
