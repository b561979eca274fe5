// The data sink of cascade position 0: results handed on behind a DataBlockHeader.
// This program never installs one; every caller checks for it first.
#pragma once

#include <cstdint>

using HostDataCallback = int32_t (*)(const void* pHeader, const void* pData, uint32_t len);
