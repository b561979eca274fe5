// The channel status of a further chip, sent to the host as link message 8.
#pragma once

#include <cstdint>

// Body: first channel, last channel, then the ChanStatusRec of each channel.
inline constexpr uint32_t kEncStatusHeadLen = 8;
// Records per message, so that no body passes the link's 4,064 bytes.
inline constexpr uint32_t kEncStatusRecsPerMsg = 23;

// Sends the status records of this chip's channel range (cascade variants, chips
// other than position 0); a range of more channels than one message holds goes as
// several messages, each naming its own first and last channel. 0, or -1 when a
// message could not be sent.
int32_t SendEncStatusToMaster();
