// Register access of the SYS module: a map of 32-bit chip registers that starts
// empty (every register reads 0) and keeps what is written.
#pragma once

#include "platform/mpi_types.h"

HI_S32 HI_MPI_SYS_GetReg(HI_U32 u32Addr, HI_U32* pu32Value);
HI_S32 HI_MPI_SYS_SetReg(HI_U32 u32Addr, HI_U32 u32Value);

namespace plat {
void SysRegReset();
}  // namespace plat
