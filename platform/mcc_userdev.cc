/*
 * Turns driver requests on a descriptor into packets to the link broker over a Unix socket. The
 * socket is dialled by the first request that needs the broker, and each control request is one
 * send followed by one blocking receive under the lock. A successful connect request switches the
 * descriptor for good from control packets to link messages, which Read and Write then carry as
 * whole records.
 */
#include "platform/mcc_userdev.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "core/wire/pciv_msg_head.h"
#include "platform/link_ctl.h"
#include "platform/run_env.h"

namespace plat {
namespace {

class MccUserdev : public SimDevice {
 public:
  ~MccUserdev() override {
    if (sock_ >= 0) close(sock_);
  }

  int Ioctl(unsigned long request, void* arg) override {
    auto* attr = static_cast<HiMccHandleAttr*>(arg);
    switch (request) {
      case HI_MCC_IOC_ATTR_INIT:
        if (!attr) return -1;
        std::memset(attr, 0, sizeof(*attr));
        // The list ends at the first -1, so the zeros left by memset would read as 36 entries for
        // chip 0.
        for (int& id : attr->remote_id) id = -1;
        return 0;
      case HI_MCC_IOC_GET_LOCAL_ID:
        return LocalChipId();
      case HI_MCC_IOC_CHECK_TARGET:
        return attr ? Control(LINK_CTL_CHECK_TARGET, attr) : -1;
      case HI_MCC_IOC_GET_REMOTE_ID:
        return attr ? Control(LINK_CTL_REMOTE_IDS, attr) : -1;
      case HI_MCC_IOC_CONNECT: {
        if (!attr) return -1;
        std::lock_guard<std::mutex> g(lock_);
        if (connected_) return -1;
        int r = ControlLocked(LINK_CTL_CONNECT, attr);
        // Set only on result 0: after a refusal the descriptor still takes control requests and
        // may try to connect again.
        if (r == 0) connected_ = true;
        return r;
      }
      default:
        errno = ENOTTY;
        return -1;
    }
  }

  // Nothing waiting is not an error of the driver: the read returns 0.
  long Read(void* buf, size_t len) override {
    if (!connected_) return -1;
    ssize_t n = recv(sock_, buf, len, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return n;
  }

  long Write(const void* buf, size_t len) override {
    if (!connected_) return -1;
    if (len < sizeof(PcivMsgHead) || len > kPcivMsgBufSize) return -1;
    // MSG_NOSIGNAL turns a vanished broker into an error return; without it SIGPIPE would end the
    // process by default.
    ssize_t n = send(sock_, buf, len, MSG_NOSIGNAL);
    return n;
  }

 private:
  int Control(LinkCtlOp op, HiMccHandleAttr* attr) {
    std::lock_guard<std::mutex> g(lock_);
    if (connected_) return -1;  // a connected descriptor carries link messages only
    return ControlLocked(op, attr);
  }

  bool Dial() {
    if (sock_ >= 0) return true;
    int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = RunPath("link.sock");
    // The terminating null must fit too, hence >=: with the 108-byte sun_path of Linux the longest
    // path is 107 characters.
    if (path.size() >= sizeof(addr.sun_path)) {
      close(s);
      return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
      close(s);
      return false;
    }
    sock_ = s;
    return true;
  }

  // The broker not being there yet reads as "target not up" to the callers.
  int ControlLocked(LinkCtlOp op, HiMccHandleAttr* attr) {
    if (!Dial()) return -1;
    LinkCtlPacket req{};
    req.magic = kLinkCtlMagic;
    req.opOrResult = static_cast<int32_t>(op);
    req.chip = static_cast<uint32_t>(LocalChipId());
    req.attr = *attr;
    if (send(sock_, &req, sizeof(req), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(req))) {
      // After a failed exchange the socket is dropped, since a late reply could be taken for the
      // answer to the next request. That request dials again.
      Hangup();
      return -1;
    }
    LinkCtlPacket rep{};
    if (recv(sock_, &rep, sizeof(rep), 0) != static_cast<ssize_t>(sizeof(rep)) ||
        rep.magic != kLinkCtlMagic) {
      Hangup();
      return -1;
    }
    *attr = rep.attr;
    return rep.opOrResult;
  }

  void Hangup() {
    close(sock_);
    sock_ = -1;
  }

  std::mutex lock_;
  int sock_ = -1;
  // Atomic because Read and Write test it without the lock. Once it is true no path reaches
  // Hangup, so sock_ stays fixed for them until destruction.
  std::atomic<bool> connected_{false};
};

}  // namespace

std::unique_ptr<SimDevice> MccUserdevOpen(const char*, int) { return std::make_unique<MccUserdev>(); }

}  // namespace plat
