// TDE module of the media platform stand-in: the two-dimensional engine.
#pragma once

#include "platform/mpi_types.h"

HI_S32 HI_TDE2_Open();
void HI_TDE2_Close();
