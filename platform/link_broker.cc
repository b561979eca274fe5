/*
 * Routes messages between chips over a Unix SEQPACKET socket, where one packet is one message. A
 * single thread owns the connections and queues; Start creates it, and Stop wakes it through a
 * pipe and waits until it has finished. A connection first speaks control packets, and once a
 * connect succeeds, whatever it sends is taken as a message. Each message goes to the mirrored
 * endpoint, straight into its socket when possible and otherwise into a queue that is retried on
 * every round.
 */
#include "platform/link_broker.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <tuple>
#include <vector>

#include "core/osal/osal.h"
#include "core/wire/pciv_msg_head.h"
#include "platform/link_ctl.h"

namespace plat {
namespace {

// {chip, target, port}: the endpoint that chip `chip` connected to `target` on `port`.
using Endpoint = std::tuple<uint32_t, uint32_t, uint32_t>;

// One slot of the connection table. A slot with fd -1 is free and gets reused; slots are not
// erased, because byEndpoint refers to them by index.
struct Conn {
  int fd = -1;
  uint32_t chip = 0;
  bool hello = false;      // sent at least one control packet (chip known)
  bool connected = false;  // in the message phase
  Endpoint ep{};
};

using Packet = std::vector<uint8_t>;

uint64_t NowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

}  // namespace

bool LinkBroker::Start(const std::string& sockPath, FILE* trace) {
  if (running_) return false;
  sockaddr_un addr{};
  // The comparison with >= keeps room for the terminating zero, which the copy below includes.
  if (sockPath.size() >= sizeof(addr.sun_path)) {
    std::fprintf(stderr, "link broker: socket path too long: %s\n", sockPath.c_str());
    return false;
  }
  // bind fails on a path that exists, so a socket file left behind has to go first.
  unlink(sockPath.c_str());
  listen_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (listen_ < 0) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
  if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(listen_, 64) != 0 ||
      pipe2(wake_, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "link broker: cannot listen on %s: %s\n", sockPath.c_str(), std::strerror(errno));
    close(listen_);
    listen_ = -1;
    return false;
  }
  path_ = sockPath;
  trace_ = trace;
  stop_ = false;
  // Starts at 0, so the wait in Stop blocks until Run posts at its very end.
  sem_init(&done_, 0, 0);
  if (OSAL_TaskCreate(nullptr, 80, 65536, &LinkBroker::Thread, 1, this) != 0) {
    close(listen_);
    close(wake_[0]);
    close(wake_[1]);
    listen_ = wake_[0] = wake_[1] = -1;
    sem_destroy(&done_);
    return false;
  }
  running_ = true;
  return true;
}

// The flag is set before the wake byte, so the woken thread sees it at its next loop check. The
// descriptors are closed only after the semaphore, since the thread polls them until then. Without
// a running broker this does nothing, so a second call or the destructor is harmless.
void LinkBroker::Stop() {
  if (!running_) return;
  stop_ = true;
  char c = 1;
  if (write(wake_[1], &c, 1) < 0) {
  }
  sem_wait(&done_);
  sem_destroy(&done_);
  close(listen_);
  close(wake_[0]);
  close(wake_[1]);
  listen_ = wake_[0] = wake_[1] = -1;
  unlink(path_.c_str());
  running_ = false;
}

void* LinkBroker::Thread(void* self) {
  SetThreadName("linkBroker", 0);
  static_cast<LinkBroker*>(self)->Run();
  return nullptr;
}

void LinkBroker::Run() {
  std::vector<Conn> conns;
  std::map<Endpoint, size_t> byEndpoint;  // endpoint -> index in conns
  std::map<Endpoint, std::deque<Packet>> queued;
  // At least one byte larger than the largest message: recv cuts an oversized packet to the
  // buffer, and the extra byte lets the length check still notice it.
  std::vector<uint8_t> buf(sizeof(LinkCtlPacket) > kPcivMsgBufSize ? sizeof(LinkCtlPacket)
                                                                   : kPcivMsgBufSize + 1);

  auto present = [&](uint32_t chip) {
    for (const Conn& c : conns)
      if (c.fd >= 0 && c.hello && c.chip == chip) return true;
    return false;
  };

  // Sends directly only if the endpoint is connected and nothing is queued for it; otherwise a new
  // message would overtake older ones. A failed send falls through to the queue.
  auto deliver = [&](const Endpoint& dst, Packet pkt) {
    auto it = byEndpoint.find(dst);
    auto qit = queued.find(dst);
    bool behind = qit != queued.end() && !qit->second.empty();
    if (it != byEndpoint.end() && !behind) {
      if (send(conns[it->second].fd, pkt.data(), pkt.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
          static_cast<ssize_t>(pkt.size()))
        return;
      // A reader that does not keep up gets its messages queued, in order.
    }
    auto& q = queued[dst];
    // The limit holds per endpoint, and the oldest message makes way for the new one.
    if (q.size() >= kLinkMaxQueued) {
      q.pop_front();
      ++dropped_;
      std::fprintf(stderr, "link broker: queue of chip %u (peer %u, port %u) full, oldest message dropped\n",
                   std::get<0>(dst), std::get<1>(dst), std::get<2>(dst));
    }
    q.push_back(std::move(pkt));
  };

  // Sends from the front and stops at the first packet the socket refuses, which stays in place
  // for the next try. A drained queue is erased from the map, so callers must not use an iterator
  // to it afterwards.
  auto flushQueue = [&](const Endpoint& ep, int fd) {
    auto it = queued.find(ep);
    if (it == queued.end()) return;
    auto& q = it->second;
    while (!q.empty()) {
      if (send(fd, q.front().data(), q.front().size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
          static_cast<ssize_t>(q.front().size()))
        return;
      q.pop_front();
    }
    queued.erase(it);
  };

  // Answers by sending the request back with the result in opOrResult. The result starts as -1, so
  // an unknown operation or a refused connect needs no code of its own.
  auto control = [&](Conn& c, size_t idx, const LinkCtlPacket& req) {
    LinkCtlPacket rep = req;
    rep.opOrResult = -1;
    c.chip = req.chip;
    c.hello = true;
    switch (static_cast<uint32_t>(req.opOrResult)) {
      case LINK_CTL_CONNECT: {
        Endpoint ep{req.chip, static_cast<uint32_t>(req.attr.target_id), static_cast<uint32_t>(req.attr.port)};
        // Connections on port 0 or the wait port succeed but are not entered in byEndpoint, so
        // they may repeat and get no messages delivered.
        bool routed = req.attr.port != 0 && static_cast<uint32_t>(req.attr.port) != kLinkWaitPort;
        if (routed && byEndpoint.count(ep)) break;
        rep.opOrResult = 0;
        c.connected = true;
        c.ep = ep;
        if (routed) byEndpoint[ep] = idx;
        break;
      }
      case LINK_CTL_CHECK_TARGET:
        rep.opOrResult = present(static_cast<uint32_t>(req.attr.target_id)) ? 0 : -1;
        break;
      case LINK_CTL_REMOTE_IDS: {
        std::vector<uint32_t> ids;
        for (const Conn& o : conns)
          if (o.fd >= 0 && o.hello && o.chip != req.chip) ids.push_back(o.chip);
        // Several connections of one chip count once: chips 2, 0, 2 give 0, 2, and the other
        // entries stay -1.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        for (int& id : rep.attr.remote_id) id = -1;
        for (size_t i = 0; i < ids.size() && i < static_cast<size_t>(kMccMaxRemoteIds); ++i)
          rep.attr.remote_id[i] = static_cast<int32_t>(ids[i]);
        rep.opOrResult = 0;
        break;
      }
      default:
        break;
    }
    // The reply leaves before the queued messages, so the client reads the answer to its connect
    // first.
    send(c.fd, &rep, sizeof(rep), MSG_NOSIGNAL);
    if (rep.opOrResult == 0 && c.connected &&
        static_cast<uint32_t>(req.opOrResult) == LINK_CTL_CONNECT)
      flushQueue(c.ep, c.fd);
  };

  // Checks a message and passes it to the other side. Chip 0 connected to chip 3 on port 100 has
  // the endpoint {0, 3, 100}; its message goes to {3, 0, 100}, with Target rewritten from 3 to 0
  // so that the receiver learns the sender.
  auto message = [&](Conn& c, size_t n) {
    PcivMsgHead head;
    // A packet shorter than the head is copied only as far as it goes; the size test comes first
    // in the condition below, so the unfilled fields are not looked at.
    std::memcpy(&head, buf.data(), sizeof(head) <= n ? sizeof(head) : n);
    uint32_t peer = std::get<1>(c.ep);
    uint32_t port = std::get<2>(c.ep);
    if (n < sizeof(PcivMsgHead) || n > kPcivMsgBufSize || head.MsgLen != n - sizeof(PcivMsgHead) ||
        head.Target != peer) {
      ++dropped_;
      std::fprintf(stderr, "link broker: malformed message from chip %u port %u (%zu bytes) dropped\n",
                   c.chip, port, n);
      return;
    }
    head.Target = c.chip;
    std::memcpy(buf.data(), &head, sizeof(head));
    if (trace_)
      std::fprintf(trace_, "%llu %u -> %u port %u type %u len %u retval %u\n",
                   static_cast<unsigned long long>(NowUs()), c.chip, peer, port, head.MsgType, head.MsgLen,
                   head.RetVal);
    ++routed_;
    deliver(Endpoint{peer, c.chip, port}, Packet(buf.begin(), buf.begin() + static_cast<long>(n)));
  };

  std::vector<pollfd> fds;
  while (!stop_) {
    fds.clear();
    fds.push_back({wake_[0], POLLIN, 0});
    fds.push_back({listen_, POLLIN, 0});
    bool pending = false;
    for (const auto& [ep, q] : queued)
      if (!q.empty() && byEndpoint.count(ep)) pending = true;
    // Connection i is at fds[i + 2], free slots included, to keep the indices aligned; poll
    // ignores a negative fd.
    for (const Conn& c : conns) fds.push_back({c.fd, static_cast<short>(c.fd >= 0 ? POLLIN : 0), 0});
    // With messages waiting for a connected reader the wait is 1 ms, since no event here tells
    // that its socket has room again.
    if (poll(fds.data(), fds.size(), pending ? 1 : 200) < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) {
      int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        Conn c;
        c.fd = fd;
        size_t slot = conns.size();
        for (size_t i = 0; i < conns.size(); ++i)
          if (conns[i].fd < 0) {
            slot = i;
            break;
          }
        if (slot == conns.size()) conns.push_back(c);
        else conns[slot] = c;
      }
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      size_t idx = i - 2;
      if (idx >= conns.size() || fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Conn& c = conns[idx];
      if (c.fd != fds[i].fd) continue;  // slot reused in this round
      ssize_t n = recv(c.fd, buf.data(), buf.size(), MSG_DONTWAIT);
      if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (c.connected) {
          auto it = byEndpoint.find(c.ep);
          // Removes the entry only if it belongs to this slot. Queued messages stay for a later
          // connect to the same endpoint.
          if (it != byEndpoint.end() && it->second == idx) byEndpoint.erase(it);
        }
        close(c.fd);
        c = Conn{};
        continue;
      }
      if (!c.connected) {
        LinkCtlPacket req;
        // A packet of the wrong size or magic gets no reply, and the connection stays open.
        if (static_cast<size_t>(n) != sizeof(req)) continue;
        std::memcpy(&req, buf.data(), sizeof(req));
        if (req.magic != kLinkCtlMagic) continue;
        control(c, idx, req);
      } else {
        message(c, static_cast<size_t>(n));
      }
    }
    // Retry what readers could not take yet.
    for (auto& [ep, q] : queued) {
      (void)q;
      auto it = byEndpoint.find(ep);
      if (it != byEndpoint.end()) {
        Endpoint key = ep;
        flushQueue(key, conns[it->second].fd);
        break;  // flushQueue may erase; the next round takes the rest
      }
    }
    if (trace_) std::fflush(trace_);
  }
  // Connections are closed before the post, so they are gone when Stop returns.
  for (Conn& c : conns)
    if (c.fd >= 0) close(c.fd);
  sem_post(&done_);
}

}  // namespace plat
