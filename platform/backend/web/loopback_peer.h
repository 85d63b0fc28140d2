// Whose is the other end of a loopback connection: the system names the user that owns each TCP
// socket (Linux: the socket diagnostics asked for the one socket, else the tables /proc/net/tcp and
// /proc/net/tcp6, readable by everybody), as the identification service of old answered it. The program's sign-in pages
// use it to serve the browser of the user the program runs as and no other user of the same machine, who can read the
// addresses a browser is opened on (every command line is readable) but cannot own a socket in another user's name.
#pragma once

#include <QByteArray>
#include <QHostAddress>

#include <optional>

namespace dorv::platform::backend::web {

struct HttpRequest;

// The owner (uid) of the socket at `peer`:`peerPort` connected to `local`:`localPort`, as a table
// in the format of /proc/net/tcp or /proc/net/tcp6 lists it; none when the table has no such row.
// (The program looks it up through the network module: modules::tcpSocketOwnerIn.)
std::optional<unsigned> tcpSocketOwner(const QByteArray& table, const QHostAddress& peer, quint16 peerPort,
                                       const QHostAddress& local, quint16 localPort);

// The owner of the request's client socket, from the system's tables; none when the system keeps
// no such tables (not Linux) or no longer lists the connection.
std::optional<unsigned> loopbackPeerOwner(const HttpRequest& request);

// Whether the request's connection was made by a process of the user this program runs as. On a
// system without such tables it cannot be told and every connection passes (as before).
bool isFromThisUser(const HttpRequest& request);

}  // namespace dorv::platform::backend::web
