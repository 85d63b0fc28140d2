// The backend's side of the network transport: a WebSocket server (TLS when it is given a
// certificate; the framing is ServerWebSocket's) in front of an InProcessServer. Each connection speaks the frames of
// wire_codec.h; its requests run on the server under the caller of the ID token each one carries, verified there like
// any in-process request, and its watches are pushed to it as events.
//
// The account service's operations travel on the same connection ("account" frames), so that a
// client signs in, refreshes its token and changes its account where its documents are.
//
// Limits, so that one client cannot take the server from the others: frames are at most
// `maxFrameSize` bytes (a larger one closes the connection with "too much data" before it is read
// whole), `maxHelloFrameSize` before the hello; a frame whose decoded form would take more memory
// than its size allows is refused "invalid-argument" before it is built; a connection has at most `maxWatches` open
// watches (a further one ends at once with "resource-exhausted"), and a connection that sends nothing for `idleTimeout`
// is closed.
//
// Lives on the thread that owns the InProcessServer; the server must outlive it.
#pragma once

#include <QHostAddress>
#include <QSslConfiguration>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/scheduler.h"
#include "platform/backend/transport/wire_codec.h"

class QTcpSocket;

namespace dorv::platform::backend {

class InProcessServer;
namespace accounts {
class AccountService;
}

class NetworkServer {
 public:
  struct Options {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 0;  // 0: any free port
    std::optional<QSslConfiguration> tls;
    qint64 maxFrameSize = wire::kMaxFrameSize;
    // Until its hello is answered a connection may send only frames this small; a larger one
    // closes it, as does a malformed one.
    qint64 maxHelloFrameSize = 4096;
    int maxWatches = 200;
    // Open watches of one account (over all its connections) and of the whole server; a further
    // one ends at once with "resource-exhausted".
    int maxWatchesPerAccount = 400;
    int maxWatchesTotal = 100000;
    // A connection whose frames waiting to be sent pass this many bytes (a client that does not
    // read) is closed, its watches with it.
    qint64 maxUnsentBytes = 4 * 1024 * 1024;
    // Open connections in all (WebSocket and plain HTTP on the same port, handshakes included) and
    // from one address. At the total the server stops accepting (the system holds the newcomers
    // until a place frees, one waiting at the door giving its place to them); a connection over
    // its address's share is closed at once. Keep both below the process's file limit.
    int maxConnections = 4096;
    int maxConnectionsPerAddress = 1024;
    std::chrono::milliseconds idleTimeout = std::chrono::minutes(2);
    // How long a connection may take to finish its WebSocket handshake.
    std::chrono::milliseconds handshakeTimeout = std::chrono::seconds(10);
    // One line per connection and per refused request; never a token.
    std::function<void(const QString&)> log;
    // The account service that answers "account" requests (sign-in, token refresh, profile,
    // deletion); none: they are refused "unavailable". Used on this server's thread.
    accounts::AccountService* accounts = nullptr;
    // The idle timers' clock; default: the default scheduler.
    async::Scheduler* scheduler = nullptr;
    // Plain HTTP requests on the same port (the backend's web server): the server reads the head
    // of each new connection (within `handshakeTimeout`), answers WebSocket handshakes itself and
    // hands every other connection here, with the head still unread in the socket. Unset: only
    // WebSocket handshakes are answered (anything else gets 400).
    std::function<void(QTcpSocket*)> plainHttp;
    // The address of the backend's web server as clients reach it (files, download URLs, the
    // sign-in relay page, functions), named in the answer to each hello; empty: none is named.
    QString webUrl;
    // Desktop sign-in attempts announced over a connection ("account" op registerRelayAttempt,
    // before any sign-in): the client's address, its listener's port and its state, for the web
    // server's relay page. False when that address holds as many attempts as are kept
    // ("resource-exhausted"). Unset: the operation is refused "unavailable".
    std::function<bool(const QHostAddress& client, quint16 port, const QString& state)> relayAttempt;
  };

  NetworkServer(InProcessServer& server, Options options);
  ~NetworkServer();
  NetworkServer(const NetworkServer&) = delete;
  NetworkServer& operator=(const NetworkServer&) = delete;

  // Starts listening; false with the reason in `error` when it cannot.
  bool listen(QString* error = nullptr);
  quint16 port() const;
  // "ws://127.0.0.1:<port>" (wss with TLS).
  QString url() const;
  int connectionCount() const;
  // Stops accepting connections and closes the open ones; the requests already handed to the
  // server still run there.
  void close();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace dorv::platform::backend
