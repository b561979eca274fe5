// The double-VPSS plan of a local input with a second VPSS group: whether the main
// group is pre-scaled, the main group's frame rate, and which group and port feed
// the sub-stream encoder, the two HD preview windows and the CVBS window.
//
// ReconfigDoubleVpss takes the channel's viDoubleVpssLock, then its viDispLock (the
// preview lock that the preview binding takes around its binds), always in that
// order; the steps below run under both.
#pragma once

#include <cstdint>

// Sub-record source word: which group feeds the sub-stream encoder.
inline constexpr uint32_t kSubSrcMain = 0;
inline constexpr uint32_t kSubSrcSecond = 1;
inline constexpr uint32_t kSubSrcNone = 2;

// 0, or the failing HI_MPI_VPSS_SetGrpFrameRate result. A channel that this chip
// does not serve, at or above encChanCnt, or without the double-VPSS flag: 0 at once.
int32_t ReconfigDoubleVpss(uint32_t chan);

// The plan's steps (callers hold both locks). Rates are the main group's source and
// target frame rates, -1 for no frame-rate control.
void ConfigHdPreview(uint32_t chan, uint32_t bPreScale, int32_t src, int32_t dst);
void ConfigSubEncAndCvbsPreview(uint32_t chan, uint32_t bPreScale, int32_t src, int32_t dst, uint32_t subFps,
                                uint32_t subHeight, uint32_t* pbCvbsOnSecond);
void UnBindVpssToSubEnc(uint32_t chan);
void UnBindVpssToCvbs(uint32_t chan);
