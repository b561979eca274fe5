// What the input reconfiguration and the preview binding call of the analysis, mask,
// OSD and display subsystems. Where those subsystems have not built a function yet,
// vin_calls_least.cc holds a least form that logs the call and succeeds.
#pragma once

#include <cstdint>

// Motion detection.
bool IsMdRunning(uint32_t chan);
int32_t dspStopVDA(uint32_t chan, uint32_t mode);
int32_t dspStartVDA(uint32_t chan, uint32_t mode);
int32_t ReconfigMD(uint32_t chan);
// Privacy masks.
bool IsMaskActive(uint32_t chan);
int32_t dspStopMask(uint32_t chan);
int32_t RescaleMaskRect(uint32_t chan);
int32_t UpdateMaskValidFlag(uint32_t chan);
int32_t dspStartMask(uint32_t chan);
int32_t ReConfigMaskRGN(uint32_t chan, uint32_t bHd);
int32_t MoveMaskRgnToViChn(uint32_t chan, uint32_t viChn);
// Smart motion detection.
int32_t reConfigSmd(uint32_t chan);
// OSD and preview items.
int32_t DestroyChnOsdRgn(uint32_t chan);
int32_t ReConfigOsdLayout(uint32_t chan, uint32_t mode);
int32_t ClearPrevImgKind(uint32_t chan, uint32_t disp, uint32_t kind);
int32_t RefreshPrevImg(uint32_t chan, uint32_t disp);
void SetPrevMaskBit(uint32_t disp, uint32_t chan, uint32_t on);
// Display.
uint32_t DispWindowCount(uint32_t disp);
int32_t startVoChn(uint32_t voDev, uint32_t voChn);
int32_t stopVoChn(uint32_t voDev, uint32_t voChn);
int32_t GetVoFrameRate(uint32_t voDev);
