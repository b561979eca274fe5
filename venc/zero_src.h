// tskSendVoFrmToEnc, the feeder of the zero channel's VPSS group: display 2's screen
// frames while the display shows something (after 20 checks in a row), else the
// black no-signal picture at the video frame rate. One pass at a time, so that a
// test can drive it without the thread.
#pragma once

#include <cstdint>

#include "platform/mpi_video.h"

struct ZeroFeedState {
  VIDEO_FRAME_INFO_S noSignal{};  // the black picture, 704 wide
  HI_S32 voDev = 2;               // display 2's VO device
  bool screenMode = true;
  uint32_t debounce = 0;          // checks with display 2 showing, from no-signal mode
  uint64_t frameNo = 1;           // no-signal pictures since the base
  uint64_t base = UINT64_MAX;     // time stamp the no-signal pictures count from
  uint64_t lastScreenPts = UINT64_MAX;
  HI_U32 seq = 0;
  bool osdOnBlack = false;        // the OSD colours are due once on the black picture
};

// Takes and blackens the no-signal picture and notes display 2's VO device; false
// (after a print) when the picture's memory cannot be had.
bool ZeroFeedPrepare(ZeroFeedState* st);
// One pass of the feeder; the microseconds to sleep before the next.
uint64_t ZeroFeedPass(ZeroFeedState* st);
