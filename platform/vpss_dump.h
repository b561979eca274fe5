// A probe for tests: with DSPMEDIA_VPSS_DUMP="GRP.PORT[,GRP.PORT...]" set, a thread
// per named port takes ten pictures from it once its group starts and writes
// $DSPMEDIA_RUN/vpss<GRP>.<PORT>.txt (one line per picture: width, height, pixel
// format, time reference, PTS in us) and the last picture as vpss<GRP>.<PORT>.yuv.
#pragma once

#include "platform/mpi_types.h"

namespace plat {
// Called when group `grp` starts.
void VpssDumpOnStart(HI_S32 grp);
}  // namespace plat
