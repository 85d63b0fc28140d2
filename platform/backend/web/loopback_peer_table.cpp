// The socket tables' rows taken apart, on their own: the network module compiles this for the
// owner look-up of the program's loopback servers, and the tests link it from the backend library,
// which the program library never takes it from.
#include "platform/backend/web/loopback_peer.h"

#include <QList>
#include <QtEndian>

#include <cstring>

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

}  // namespace dorv::platform::backend::web
