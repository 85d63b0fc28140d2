#include "platform/backend/web/loopback_peer.h"

#include "platform/backend/web/loopback_http_server.h"
#include "platform/modules/network.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#if defined(__linux__)
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace dorv::platform::backend::web {

namespace {

#if defined(__linux__)
// What the system's socket diagnostics say of one TCP socket, asked by its four addresses.
enum class DiagAnswer { owner, noSuchSocket, cannotAsk };

// The exact look-up of the client's socket (its end is the peer, its remote end this server):
// one answer from the kernel, however many sockets the machine holds.
DiagAnswer diagOwner(const HttpRequest& request, unsigned& owner) {
  const auto peerInfo = modules::addressInfo(request.peer);
  const auto localInfo = modules::addressInfo(request.local);
  if (!peerInfo || !localInfo || !peerInfo->isIpv4 || !localInfo->isIpv4) return DiagAnswer::cannotAsk;
  const quint32 peer = peerInfo->ipv4;
  const quint32 local = localInfo->ipv4;
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return DiagAnswer::cannotAsk;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 body;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST;
  ask.body.sdiag_family = AF_INET;
  ask.body.sdiag_protocol = IPPROTO_TCP;
  ask.body.idiag_states = ~0u;
  ask.body.id.idiag_sport = qToBigEndian(request.peerPort);
  ask.body.id.idiag_dport = qToBigEndian(request.localPort);
  ask.body.id.idiag_src[0] = qToBigEndian(peer);
  ask.body.id.idiag_dst[0] = qToBigEndian(local);
  ask.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  ask.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  DiagAnswer answer = DiagAnswer::cannotAsk;
  if (::sendto(fd, &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) == ssize_t(sizeof ask)) {
    alignas(nlmsghdr) char buffer[8192];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    const auto* reply = reinterpret_cast<const nlmsghdr*>(buffer);
    if (got >= ssize_t(sizeof(nlmsghdr)) && NLMSG_OK(reply, size_t(got))) {
      if (reply->nlmsg_type == SOCK_DIAG_BY_FAMILY && reply->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(reply));
        owner = socket->idiag_uid;
        answer = DiagAnswer::owner;
      } else if (reply->nlmsg_type == NLMSG_ERROR && reply->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(reply));
        answer = error->error == -ENOENT ? DiagAnswer::noSuchSocket : DiagAnswer::cannotAsk;
      }
    }
  }
  ::close(fd);
  return answer;
}
#endif

}  // namespace

std::optional<unsigned> loopbackPeerOwner(const HttpRequest& request) {
#if defined(__linux__)
  unsigned owner = 0;
  switch (diagOwner(request, owner)) {
    case DiagAnswer::owner:
      return owner;
    case DiagAnswer::noSuchSocket:
      return std::nullopt;
    case DiagAnswer::cannotAsk:
      break;  // the tables, read whole
  }
#endif
  for (const char* name : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    QFile file(QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    // These files report no size: read to the end.
    const auto owner =
        modules::tcpSocketOwnerIn(file.readAll(), request.peer, request.peerPort, request.local, request.localPort);
    if (owner) return owner;
  }
  return std::nullopt;
}

bool isFromThisUser(const HttpRequest& request) {
#if defined(__linux__)
  if (!QFile::exists(QStringLiteral("/proc/net/tcp"))) return true;
  const std::optional<unsigned> owner = loopbackPeerOwner(request);
  // A connection the table does not list (gone already) is nobody's that can be told apart.
  return owner && *owner == static_cast<unsigned>(geteuid());
#else
  (void)request;
  return true;
#endif
}

}  // namespace dorv::platform::backend::web
