// The graphics layers before the menu layers are built: each step notes itself.
#include "core/start_trace.h"
#include "platform/mpi_sys_calls.h"
#include "vout/menu_layer.h"

void ResetMenuLayers() {}
int32_t InitFb(uint32_t layer) { return plat::MpiEnter("InitFb", "layer=%u", layer); }
int32_t SetLayerBind(uint32_t layer) { return plat::MpiEnter("SetLayerBind", "layer=%u", layer); }
void configMenu(uint32_t disp) { plat::MpiEnter("configMenu", "disp=%u", disp); }
