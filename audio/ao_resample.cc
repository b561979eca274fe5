/*
 * Turns resampling on or off for AO and AI channels. CheckAndConfigAoResample compares the two
 * rates, looks up the type of their ratio and passes it to ConfigAoResample. Both Config routines
 * disable resampling before enabling it with the new attributes, so they can also change a channel
 * that is already resampling.
 */
#include "audio/ao_resample.h"

#include <cstdio>

#include "platform/mpi_audio.h"

namespace {

// 0 when no type fits.
uint32_t ResampleType(uint32_t src, uint32_t dst) {
  // Indexed by the ratio, with 0 for ratios that have no type. From 8000 to 32000 the ratio is 4,
  // so the type is 3.
  static constexpr uint32_t kUp[] = {0, 0, 1, 0, 3, 0, 5};  // by dst / src
  static constexpr uint32_t kDown[] = {0, 0, 2, 0, 4, 0, 6};  // by src / dst
  // The zero test comes before the modulo, and the limit of 6 keeps the index inside the seven
  // entries. 8000 to 44100 leaves a remainder and gets 0.
  if (src && dst > src && dst % src == 0 && dst / src <= 6) return kUp[dst / src];
  if (dst && src > dst && src % dst == 0 && src / dst <= 6) return kDown[src / dst];
  return 0;
}

}  // namespace

int32_t CheckAndConfigAoResample(int32_t aoDev, int32_t aoChn, uint32_t srcRate, uint32_t dstRate) {
  if (srcRate == dstRate) return HI_MPI_AO_DisableReSmp(aoDev, aoChn);
  const uint32_t type = ResampleType(srcRate, dstRate);
  if (!type) {
    printf("FUNC %s srcSampleRate=%d destSampleRate=%d not support\n", "CheckAndConfigAoResample", srcRate, dstRate);
    return -1;
  }
  // The input block is 40 ms of source samples, for example 8000 / 25 = 320.
  return ConfigAoResample(aoDev, aoChn, srcRate, type, srcRate / 25);
}

int32_t ConfigAoResample(int32_t aoDev, int32_t aoChn, uint32_t srcRate, uint32_t type, uint32_t inSamples) {
  HI_MPI_AO_DisableReSmp(aoDev, aoChn);
  const AUDIO_RESAMPLE_ATTR_S a{inSamples, srcRate, type};
  return HI_MPI_AO_EnableReSmp(aoDev, aoChn, &a);
}

int32_t ConfigAiResample(int32_t aiDev, int32_t aiChn, uint32_t inRate, uint32_t type, uint32_t inSamples) {
  HI_MPI_AI_DisableReSmp(aiDev, aiChn);
  printf("Func : %s, aiDev %d, aiChn %d, u32InPointNum %d, enReSampleType %d, enInSampleRate %d\n",
         "ConfigAiResample", aiDev, aiChn, inSamples, type, inRate);
  const AUDIO_RESAMPLE_ATTR_S a{inSamples, inRate, type};
  return HI_MPI_AI_EnableReSmp(aiDev, aiChn, &a);
}
