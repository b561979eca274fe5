// Sets of machine variants (`viType`) that decide what runs on this chip.
#pragma once

#include <cstdint>

// The variants on which several chips are cascaded over PCIe.
bool IsCascadeViType(uint32_t viType);
// The variants 20 to 48.
inline bool IsViType20To48(uint32_t viType) { return viType >= 20 && viType <= 48; }
