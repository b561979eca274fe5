// TDE: open and close; the blits come with the display subsystem.
#include "platform/mpi_tde.h"

#include "platform/mpi_sys_calls.h"

HI_S32 HI_TDE2_Open() { return plat::MpiEnter("HI_TDE2_Open"); }
void HI_TDE2_Close() { plat::MpiEnter("HI_TDE2_Close"); }
