// Which input channels each cascade position captures, and the video cascade of
// each display.
#pragma once

#include <cstdint>

inline constexpr uint32_t kCascadePositions = 5;
inline constexpr uint32_t kNoChip = 5;  // GetChipOfChan: no position holds the channel

// Channels first to last of one position; count 0: it captures none.
struct DspChanRange {
  uint32_t first;
  uint32_t last;
  uint32_t count;
};

struct VideoCascadeInfo {
  uint32_t mode;     // 0 none, 1 shows the video cascade, 2 its second mode
  uint32_t voDev;    // cascade VO device
  uint32_t viChn;    // cascade VI channel
  uint32_t vpssGrp;  // filled by the video input start
};
inline constexpr uint32_t kVideoCascadeDisplays = 8;

extern DspChanRange g_DspChanRange[kCascadePositions];
extern DspChanRange* g_pLocalChanRange;  // this chip's record
extern VideoCascadeInfo g_VideoCascadeInfo[kVideoCascadeDisplays];
extern uint32_t bUseVideoCascade;  // this variant shows other chips' pictures

// Lays out the ranges and cascade modes of the variant in DspInitPara.
void InitCascadeChanMap();
// The position (0 to 4) whose range holds `chan`, or kNoChip.
uint32_t GetChipOfChan(uint32_t chan);
