// Multiplexing changes of the HD-TVI boards' VI devices and the per-channel refresh
// after a resolution or rate change on the mixed boards, with the register steps
// that go with a change of input kind.
#pragma once

#include <cstdint>

void UpdateViParam(uint32_t mixCode);
void upDate_ViDev(uint32_t modeWord, uint32_t viDev);
int32_t ReConfigMuxVi(uint32_t viDev, uint32_t bt1120Mode, uint32_t workMode, uint32_t bHd, uint32_t mixCode);
int32_t ReconfigMux_Module(uint32_t chan);
int32_t ReconfigMuxVitoVpss(uint32_t chan);
int32_t setVpssParam(uint32_t chan);
int32_t ReconfigMuxVitoVda(uint32_t chan);
int32_t ReConfigMuxViToMaskRgn(uint32_t chan);
int32_t RestartViChnEnc(uint32_t chan);
void RefreshMixVideo(uint32_t chan);
int32_t SetScanMode(uint32_t viChn, uint32_t bInterlaced);
int32_t ReConfigViuClk(uint32_t chan);
int32_t ConfigSysClk(uint32_t dispKind);
// The VI channel of slot `k` of device `d` in a two-input (`four` false) or
// four-input mix on `viType`.
uint32_t MuxSlotViChn(uint32_t viType, uint32_t d, uint32_t k, bool four);
