// What the double-VPSS plan needs of the CVBS display (display 2) on the first chip:
// the size of a channel's window and the record of which group and port feed a VO
// channel. The display records do not exist yet: these least forms take the window
// size from the rectangle the preview binding keeps in viParam and keep the source
// record here, until the display code offers both.
#pragma once

#include <cstdint>

inline constexpr uint32_t kCvbsDisp = 2;
inline constexpr uint32_t kCvbsVoChnCnt = 64;

// The window of `chan` on the CVBS display; -1 when none is known.
int32_t GetCvbsWindowSize(uint32_t chan, uint32_t* w, uint32_t* h);
// The group and port that feed VO channel `voChn` of the CVBS display.
void RecordCvbsSource(uint32_t voChn, uint32_t grp, uint32_t port);
bool GetCvbsSource(uint32_t voChn, uint32_t* grp, uint32_t* port);
// Forgets every record (tests).
void ResetCvbsSources();
