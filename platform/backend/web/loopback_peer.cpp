#include "platform/backend/web/loopback_peer.h"

#include "platform/backend/web/loopback_http_server.h"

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

// An address and port of a table row ("0100007F:1F90", or 32 hex digits for IPv6), as the kernel
// prints them: each 32-bit word of the address in the machine's byte order, the port in hex.
struct RowEndpoint {
  QHostAddress address;
  quint16 port = 0;
};

std::optional<RowEndpoint> parseEndpoint(const QByteArray& text) {
  const qsizetype colon = text.indexOf(':');
  if (colon < 0) return std::nullopt;
  const QByteArray hex = text.left(colon);
  bool ok = false;
  const uint port = text.mid(colon + 1).toUInt(&ok, 16);
  if (!ok || port > 0xffff) return std::nullopt;
  RowEndpoint out;
  out.port = static_cast<quint16>(port);
  if (hex.size() == 8) {
    const quint32 word = hex.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    // The word's bytes in memory are the address in network order.
    out.address = QHostAddress(qFromBigEndian(word));
    return out;
  }
  if (hex.size() == 32) {
    Q_IPV6ADDR bytes;
    for (int w = 0; w < 4; ++w) {
      const quint32 word = hex.mid(w * 8, 8).toUInt(&ok, 16);
      if (!ok) return std::nullopt;
      // The word as it lay in memory: the address's bytes in order.
      memcpy(&bytes[w * 4], &word, 4);
    }
    out.address = QHostAddress(bytes);
    return out;
  }
  return std::nullopt;
}

bool sameAddress(const QHostAddress& a, const QHostAddress& b) {
  // An IPv4 address and its IPv6-mapped form are one address.
  bool aIs4 = false;
  bool bIs4 = false;
  const quint32 a4 = a.toIPv4Address(&aIs4);
  const quint32 b4 = b.toIPv4Address(&bIs4);
  if (aIs4 || bIs4) return aIs4 && bIs4 && a4 == b4;
  return a == b;
}

#if defined(__linux__)
// What the system's socket diagnostics say of one TCP socket, asked by its four addresses.
enum class DiagAnswer { owner, noSuchSocket, cannotAsk };

// The exact look-up of the client's socket (its end is the peer, its remote end this server):
// one answer from the kernel, however many sockets the machine holds.
DiagAnswer diagOwner(const HttpRequest& request, unsigned& owner) {
  bool peer4 = false;
  bool local4 = false;
  const quint32 peer = request.peer.toIPv4Address(&peer4);
  const quint32 local = request.local.toIPv4Address(&local4);
  if (!peer4 || !local4) return DiagAnswer::cannotAsk;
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

std::optional<unsigned> tcpSocketOwner(const QByteArray& table, const QHostAddress& peer, quint16 peerPort,
                                       const QHostAddress& local, quint16 localPort) {
  const QList<QByteArray> lines = table.split('\n');
  // Rows of other ports are passed over without being taken apart.
  const QByteArray portText = ':' + QByteArray::number(peerPort, 16).toUpper().rightJustified(4, '0') + ' ';
  // The first line names the columns: sl local_address rem_address st tx:rx tr:when retrnsmt uid ...
  for (qsizetype i = 1; i < lines.size(); ++i) {
    if (!lines[i].contains(portText)) continue;
    const QList<QByteArray> fields = lines[i].simplified().split(' ');
    if (fields.size() < 8) continue;
    // A socket closed already (TIME_WAIT) or listening belongs to nobody that connects.
    if (fields[3] == "06" || fields[3] == "0A") continue;
    // The client's socket: its own end is the peer, its remote end this server.
    const auto own = parseEndpoint(fields[1]);
    const auto remote = parseEndpoint(fields[2]);
    if (!own || !remote || own->port != peerPort || remote->port != localPort) continue;
    if (!sameAddress(own->address, peer) || !sameAddress(remote->address, local)) continue;
    bool ok = false;
    const uint uid = fields[7].toUInt(&ok);
    if (ok) return uid;
  }
  return std::nullopt;
}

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
    const auto owner = tcpSocketOwner(file.readAll(), request.peer, request.peerPort, request.local, request.localPort);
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
