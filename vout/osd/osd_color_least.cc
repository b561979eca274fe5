// The OSD colour measure before the OSD records exist: no target has characters yet.
#include "vout/osd/osd_color.h"

#include "core/dsp_init_para.h"

uint32_t OsdLineCount() { return g_pDspInitPara && (g_pDspInitPara->NetOsdType & 1) ? 16 : 8; }

void GetOsdColor(uint32_t, uint32_t, const uint8_t*, uint32_t, uint32_t, uint32_t) {}
