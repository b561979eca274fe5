// Host commands 100 to 260: result codes and the handler shape every subsystem uses.
#pragma once

#include <cstdint>

// Results of the dispatcher and of every handler; logged, never sent to the host.
enum HostCmdResult : int32_t {
  HOST_CMD_OK = 0,
  HOST_CMD_NOT_OPEN = 0x2000,      // library or channel not open
  HOST_CMD_BAD_CHAN = 0x2002,      // channel not served by this chip
  HOST_CMD_BAD_CODE = 0x2005,      // code outside 100 to 260
  HOST_CMD_NOT_READY = 0x200B,     // the system start has not finished
  HOST_CMD_BAD_PARAM = 0x200D,     // bad parameter, or a failed platform or library call
  HOST_CMD_BAD_MODE = 0x200E,      // invalid mode, start refused
  HOST_CMD_NO_MEMORY = 0x2010,     // out of memory
};

// A handler takes the (checked) channel, the 32-bit parameter and the assembled body.
// The body is the assembly buffer: it holds at least the request size of the command
// and may be modified.
using HostCmdHandler = int32_t (*)(uint32_t chan, uint32_t* pParam, uint8_t* pBody);

inline constexpr uint32_t kHostCmdFirst = 100;
inline constexpr uint32_t kHostCmdLast = 260;
inline constexpr uint32_t kHostCmdCount = kHostCmdLast - kHostCmdFirst + 1;  // 161
