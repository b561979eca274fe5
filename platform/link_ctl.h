// Control packets between a "/dev/mcc_userdev" descriptor and the link broker
// (docs/link.md).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// Driver requests on "/dev/mcc_userdev".
inline constexpr unsigned long HI_MCC_IOC_CONNECT = 0x409C4D01;
inline constexpr unsigned long HI_MCC_IOC_CHECK_TARGET = 0x409C4D02;
inline constexpr unsigned long HI_MCC_IOC_GET_LOCAL_ID = 0x409C4D04;
inline constexpr unsigned long HI_MCC_IOC_GET_REMOTE_ID = 0x409C4D05;
inline constexpr unsigned long HI_MCC_IOC_ATTR_INIT = 0x409C4D06;

inline constexpr int kMccMaxRemoteIds = 36;

// The driver's attribute block, passed to every request.
struct HiMccHandleAttr {
  int32_t target_id;
  int32_t port;
  int32_t priority;
  int32_t remote_id[kMccMaxRemoteIds];  // ends at the first -1
};
static_assert(sizeof(HiMccHandleAttr) == 156);

inline constexpr uint32_t kLinkCtlMagic = 0x4C4E4B43;

enum LinkCtlOp : uint32_t {
  LINK_CTL_CONNECT = 1,
  LINK_CTL_CHECK_TARGET = 2,
  LINK_CTL_REMOTE_IDS = 5,
};

struct LinkCtlPacket {
  uint32_t magic;
  int32_t opOrResult;  // op in a request, result in a reply
  uint32_t chip;       // the sender's chip id
  uint32_t zero;
  HiMccHandleAttr attr;
};
static_assert(sizeof(LinkCtlPacket) == 172);
static_assert(offsetof(LinkCtlPacket, attr) == 16);

inline constexpr uint32_t kLinkWaitPort = 1000;
inline constexpr size_t kLinkMaxQueued = 1024;

}  // namespace plat
