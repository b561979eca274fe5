// Writes the input records after the start to $DSPMEDIA_RUN/chip<N>.viparam.txt, so
// that a test of the whole program can compare them with the board tables.
#include <cstdio>
#include <string>

#include "core/dsp_init_para.h"
#include "platform/run_env.h"
#include "vin/vi_param_dump.h"

void DumpViParam() {
  std::string path = plat::RunPath(("chip" + std::to_string(plat::LocalChipId()) + ".viparam.txt").c_str());
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return;
  const uint32_t cnt = g_pDspInitPara->encChanCnt < kViParamCnt ? g_pDspInitPara->encChanCnt : kViParamCnt;
  for (uint32_t c = 0; c < cnt; ++c) {
    // The detection threads are running: their words are read atomically.
    const ViParam& p = viParam[c];
    std::fprintf(f,
                 "chan=%u ViDev=%u ViChn=%u vdachan=%u sdAd=%u/%u hdAd=%u/%u gpio=%#x sdChipIdx=%u bHdMode=%u "
                 "bStaticMode=%u bClosed=%u ownerChip=%u vs=%u %ux%u class=%u fps=%u capFps=%u bLossSig=%u "
                 "bChnEnabled=%u mainVpssGrp=%u secondVpssGrp=%u bDoubleVpss=%u prevVpssChn=%u subVpssChn=%u\n",
                 c, p.ViDev, p.ViChn, p.vdachan, p.sdAdChip, p.sdAdChn, p.hdAdChip, p.hdAdChn, p.pathGpio, p.sdChipIdx,
                 LoadShared(p.bHdMode), p.bStaticMode, p.bClosed, p.ownerChip, LoadShared(p.vs), LoadShared(p.width),
                 LoadShared(p.height), LoadShared(p.sizeClass), LoadShared(p.fps), p.capFps, LoadShared(p.bLossSig),
                 LoadShared(p.bChnEnabled), p.mainVpssGrp, p.secondVpssGrp, p.bDoubleVpss, p.prevVpssChn,
                 p.subVpssChn);
  }
  std::fclose(f);
}
