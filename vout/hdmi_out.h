// HDMI of the display code: start and stop, the hot-plug event, the sink's largest
// format, and the HDMI transmitter of the boards that have one.
#pragma once

#include <cstdint>

#include "platform/mpi_types.h"

inline constexpr int32_t kHdmiKindUnknown = -1;
inline constexpr int32_t kHdmiKindHdmi = 0;
inline constexpr int32_t kHdmiKindDvi = 1;
extern int32_t bDVIMode;

// Init with HdmiEventCallback and open device 0; failures are only printed.
void StartHdmi();
void stopHDMI();
// The HDMI format of a VO sync; false (with a line) for a sync without one.
bool VoSyncToHdmiFmt(HI_S32 sync, HI_S32* pFmt);
void HdmiEventCallback(HI_S32 event, void* arg);
// Width x 4096 + height of the sink's largest format (also stored in DspInitPara).
uint32_t GetHdmiMaxResolution();
// The transmitter mode of a vgaMode (vgaMode - 101), or -1.
int32_t SII9024_GetVoMode(uint32_t vgaMode);
int32_t SII9024_Init(int32_t fd, uint32_t w1, uint32_t w2, uint32_t vgaMode);

// The transmitter's request and its record.
inline constexpr unsigned long kSii9024InitReq = 0x40107400;
struct Sii9024InitRec {
  uint32_t w1, w2, mode, zero;
};
static_assert(sizeof(Sii9024InitRec) == 16);
