/*
 * Gives the size of a channel's CVBS window from its preview rectangle and remembers, for each VO
 * channel, which group and port feed it.
 */
#include "vin/vpss_cvbs_win.h"

#include "vin/vi_param.h"

namespace {

struct CvbsSource {
  uint32_t bSet, grp, port;
};
CvbsSource g_CvbsSource[kCvbsVoChnCnt];

}  // namespace

int32_t GetCvbsWindowSize(uint32_t chan, uint32_t* w, uint32_t* h) {
  if (chan >= kViParamCnt || !w || !h) return -1;
  const uint32_t* r = viParam[chan].dispRect[kCvbsDisp];
  // A zero width or height means no window, and the outputs stay unwritten.
  if (r[2] == 0 || r[3] == 0) return -1;
  *w = r[2];
  *h = r[3];
  return 0;
}

void RecordCvbsSource(uint32_t voChn, uint32_t grp, uint32_t port) {
  // Numbers beyond the table are dropped silently.
  if (voChn < kCvbsVoChnCnt) g_CvbsSource[voChn] = {1, grp, port};
}

bool GetCvbsSource(uint32_t voChn, uint32_t* grp, uint32_t* port) {
  if (voChn >= kCvbsVoChnCnt || !g_CvbsSource[voChn].bSet) return false;
  *grp = g_CvbsSource[voChn].grp;
  *port = g_CvbsSource[voChn].port;
  return true;
}

void ResetCvbsSources() {
  for (CvbsSource& s : g_CvbsSource) s = {};
}
