// A record of the input channels for tests of the whole program.
#pragma once

#include "vin/vi_param.h"

void DumpViParam();
