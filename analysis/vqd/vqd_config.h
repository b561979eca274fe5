// Parameters and detector state of an instance.
#pragma once

#include "analysis/vqd/vqd_inst.h"

namespace vqd {

Instance* FromHandle(void* handle);  // null when it is not an instance
DetState* Detector(Instance& inst, uint32_t bit);  // null when not in the ability
void SetDefaults(Instance& inst);
void ResetDetectors(Instance& inst);
int32_t ApplyParams(Instance& inst);

}  // namespace vqd
