#include "platform/backend/transport/network_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>

#include <map>

#include "platform/async/task.h"
#include "platform/backend/accounts/account_service.h"
#include "platform/backend/web/web_server.h"
#include "platform/backend/transport/in_process_server.h"
#include "platform/backend/transport/in_process_transport.h"
#include "platform/backend/transport/server_websocket.h"

namespace dorv::platform::backend {

using namespace docdb;

namespace {

struct Connection {
  quint64 number = 0;
  QPointer<ServerWebSocket> socket;
  QString peer;
  QString address;
  std::unique_ptr<InProcessTransport> transport;
  bool greeted = false;
  struct Watch {
    WatchId id = 0;   // the transport's
    QString account;  // the uid its token names, counted against that account
  };
  std::map<qint64, Watch> watches;  // by the client's watch id
  bool overflowing = false;
  async::ScopedTimer idle;
};

QString text(const Map& frame, const char* key) { return frame.value(QLatin1String(key)).toString(); }

// The uid an ID token names, read without verifying it: only to count watches per account (the
// transport verifies the token, and a watch under a token it refuses ends at once).
QString claimedUid(const QString& token) {
  const QStringList parts = token.split(QLatin1Char('.'));
  if (parts.size() != 3 || parts[1].size() > 8192) return {};
  const QByteArray payload =
      QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  return QJsonDocument::fromJson(payload).object().value(QStringLiteral("sub")).toString().left(128);
}

// The sockets the server has accepted and not yet destroyed, in all and per address. Shared with
// the sockets' destruction, which may come after the server (the web server's connections).
struct OpenSockets {
  int total = 0;
  std::map<QString, int> perAddress;
  std::function<void()> freed;
};

// One accepted socket's place in OpenSockets, a child of the socket: given back once, when the
// socket disconnects or is destroyed, whichever comes first. A child rather than a handler of the
// socket's signals, which those who take the socket over may disconnect wholesale.
class SocketPlace final : public QObject {
 public:
  SocketPlace(QTcpSocket* socket, std::weak_ptr<OpenSockets> open, QString address)
      : QObject(socket), open_(std::move(open)), address_(std::move(address)) {
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this] { giveBack(); });
  }
  ~SocketPlace() override { giveBack(); }

 private:
  void giveBack() {
    if (given_) return;
    given_ = true;
    auto o = open_.lock();
    if (!o) return;
    --o->total;
    if (--o->perAddress[address_] <= 0) o->perAddress.erase(address_);
    if (o->freed) o->freed();
  }

  std::weak_ptr<OpenSockets> open_;
  QString address_;
  bool given_ = false;
};

}  // namespace

struct NetworkServer::Impl {
  InProcessServer* server = nullptr;
  Options options;
  async::Scheduler* scheduler = nullptr;
  // The one port, whose connections are sorted by their first request.
  std::unique_ptr<QTcpServer> door;
  std::map<QTcpSocket*, async::ScopedTimer> atDoor;
  // WebSocket connections whose handshake is not answered yet.
  std::map<ServerWebSocket*, QPointer<ServerWebSocket>> handshaking;
  std::shared_ptr<OpenSockets> open = std::make_shared<OpenSockets>();
  // Accepting stopped: at the connection limit, or the system refused to accept (out of files).
  bool pausedAtLimit = false;
  bool pausedByError = false;
  bool taking = false;
  async::ScopedTimer resumeAfterError;
  std::map<quint64, std::shared_ptr<Connection>> connections;
  quint64 nextConnection = 1;

  void log(const QString& line) const {
    if (options.log) options.log(line);
  }

  // Refusals are logged at most kRefusalLines a window per address: one client cannot fill the
  // log. What was left out is counted in the next line after the window.
  static constexpr int kRefusalLines = 20;
  static constexpr std::chrono::seconds kRefusalWindow{10};
  struct RefusalLog {
    std::chrono::milliseconds windowStart{0};
    int lines = 0;
    qint64 unlogged = 0;
  };
  std::map<QString, RefusalLog> refusals;

  void logRefusal(const QString& address, const QString& line) {
    const std::chrono::milliseconds now = scheduler->monotonic();
    if (refusals.size() > 10000) refusals.clear();
    RefusalLog& r = refusals[address];
    if (now - r.windowStart >= kRefusalWindow) {
      if (r.unlogged > 0) log(QStringLiteral("%1 more refusals from %2 were not logged").arg(r.unlogged).arg(address));
      r = RefusalLog{now, 0, 0};
    }
    if (r.lines >= kRefusalLines) {
      ++r.unlogged;
      return;
    }
    ++r.lines;
    log(line);
  }

  void refused(const Connection& c, const QString& kind, const QString& reason) {
    logRefusal(c.address, QStringLiteral("refused %1 from %2: %3").arg(kind, c.peer, reason));
  }

  void send(Connection& c, Map frame) {
    if (!c.socket || c.overflowing) return;
    QByteArray bytes = wire::encodeFrame(frame);
    if (bytes.size() > options.maxFrameSize) {
      // Too large to send: the request fails instead (a narrower query can be answered).
      Map error;
      error.insert(QStringLiteral("t"), frame.value(QStringLiteral("t")).toString() == QLatin1String("event")
                                            ? QStringLiteral("event")
                                            : QStringLiteral("error"));
      if (frame.contains(QStringLiteral("id"))) error.insert(QStringLiteral("id"), frame.value(QStringLiteral("id")));
      if (frame.value(QStringLiteral("t")).toString() == QLatin1String("event"))
        error.insert(QStringLiteral("e"), QStringLiteral("error"));
      wire::encodeError(std::make_exception_ptr(DocdbError(ErrorCode::ResourceExhausted,
                                                           QStringLiteral("The answer is larger than a frame may be"))),
                        error);
      bytes = wire::encodeFrame(error);
    }
    c.socket->sendBinary(bytes);
    if (c.socket->bytesToWrite() > options.maxUnsentBytes) {
      // The client does not read what it is sent: its connection goes, before its frames take the
      // server's memory.
      c.overflowing = true;
      logRefusal(
          c.address,
          QStringLiteral("closing connection from %1: %2 bytes unsent").arg(c.peer).arg(c.socket->bytesToWrite()));
      QPointer<ServerWebSocket> socket = c.socket;
      QMetaObject::invokeMethod(
          socket.data(),
          [socket] {
            if (socket) socket->abort();
          },
          Qt::QueuedConnection);
    }
  }

  std::map<QString, int> watchesPerAccount;
  int watchesTotal = 0;

  void dropWatches(Connection& c) {
    while (!c.watches.empty()) dropWatch(c, c.watches.begin(), true);
  }

  void dropWatch(Connection& c, std::map<qint64, Connection::Watch>::iterator it, bool unwatch) {
    if (unwatch) c.transport->unwatch(it->second.id);
    --watchesTotal;
    if (--watchesPerAccount[it->second.account] <= 0) watchesPerAccount.erase(it->second.account);
    c.watches.erase(it);
  }

  void sendError(Connection& c, std::optional<qint64> id, ErrorCode code, const QString& message) {
    Map frame;
    frame.insert(QStringLiteral("t"), QStringLiteral("error"));
    if (id) frame.insert(QStringLiteral("id"), *id);
    frame.insert(QStringLiteral("c"), errorCodeName(code));
    frame.insert(QStringLiteral("m"), message);
    send(c, std::move(frame));
  }

  void armIdle(const std::shared_ptr<Connection>& c) {
    std::weak_ptr<Connection> weak = c;
    c->idle = async::ScopedTimer(*scheduler, scheduler->after(options.idleTimeout, [this, weak] {
      auto c = weak.lock();
      if (!c || !c->socket) return;
      log(QStringLiteral("closing idle connection from %1").arg(c->peer));
      c->socket->close(ServerWebSocket::GoingAway, QStringLiteral("idle"));
    }));
  }

  // Counts a newly accepted socket; false (the socket is closed) when its address has its share.
  bool count(QTcpSocket* socket) {
    const QString address = socket->peerAddress().toString();
    int& mine = open->perAddress[address];
    if (mine >= options.maxConnectionsPerAddress) {
      if (mine == 0) open->perAddress.erase(address);
      logRefusal(address, QStringLiteral("refused connection from %1: %2 connections from that address")
                              .arg(address)
                              .arg(options.maxConnectionsPerAddress));
      socket->abort();
      socket->deleteLater();
      return false;
    }
    ++mine;
    ++open->total;
    new SocketPlace(socket, open, address);
    return true;
  }

  void evictOldestAtDoor() {
    if (atDoor.empty()) return;
    auto oldest = atDoor.begin();
    for (auto it = atDoor.begin(); it != atDoor.end(); ++it)
      if (it->first->property("dorvSince").toLongLong() < oldest->first->property("dorvSince").toLongLong())
        oldest = it;
    QTcpSocket* gone = oldest->first;
    atDoor.erase(oldest);
    QObject::disconnect(gone, nullptr, gone, nullptr);
    gone->abort();
    delete gone;
  }

  // Takes the connections the door has accepted while there is room; at the limit, the one that
  // has waited longest at the door gives its place, and once none is there accepting pauses.
  void takeAtDoor() {
    if (taking) return;  // a socket closed while this runs: the loop below sees the room
    taking = true;
    while (door && door->hasPendingConnections()) {
      if (open->total >= options.maxConnections && atDoor.empty()) break;
      QTcpSocket* socket = door->nextPendingConnection();
      if (!socket) break;
      if (open->total >= options.maxConnections) {
        const auto share = open->perAddress.find(socket->peerAddress().toString());
        if (share == open->perAddress.end() || share->second < options.maxConnectionsPerAddress) evictOldestAtDoor();
      }
      if (count(socket)) admit(socket);
    }
    taking = false;
    // Full, with nobody at the door to give way: newcomers wait in the system's queue.
    const bool full = open->total >= options.maxConnections && atDoor.empty();
    if (full && !pausedAtLimit) log(QStringLiteral("accepting paused at %1 connections").arg(open->total));
    pausedAtLimit = full;
    // Taking a pending connection lets the door accept again: it stays paused while it must.
    if (door && (pausedAtLimit || pausedByError)) door->pauseAccepting();
  }

  void freed() {
    if (!door || taking) return;
    if (pausedAtLimit && (open->total < options.maxConnections || !atDoor.empty())) {
      log(QStringLiteral("accepting again at %1 connections").arg(open->total));
      pausedAtLimit = false;
      if (!pausedByError) door->resumeAccepting();
    }
    takeAtDoor();
  }

  // The system refused to accept (no file left): no new connection for a moment, instead of
  // asking again at once and forever.
  void acceptFailed(QAbstractSocket::SocketError) {
    if (!door) return;
    door->pauseAccepting();
    if (!pausedByError)
      log(QStringLiteral("accepting paused for a second: %1 (%2 connections)")
              .arg(door->errorString())
              .arg(open->total));
    pausedByError = true;
    resumeAfterError = async::ScopedTimer(*scheduler, scheduler->after(std::chrono::seconds(1), [this] {
      pausedByError = false;
      if (door && !pausedAtLimit) door->resumeAccepting();
    }));
  }

  // A connection at the door: once its head is complete, a WebSocket handshake goes to the
  // WebSocket server and anything else to the web server, unread.
  void admit(QTcpSocket* socket) {
    socket->setParent(nullptr);
    // Frames go out as they are written: a watch's event is not held back until the client
    // acknowledges what came before it (Nagle's algorithm meeting a delayed acknowledgement
    // would add up to tens of milliseconds to a change reaching its listeners).
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QPointer<QTcpSocket> guarded(socket);
    socket->setProperty("dorvSince", qlonglong(scheduler->monotonic().count()));
    atDoor.emplace(socket, async::ScopedTimer(*scheduler, scheduler->after(options.handshakeTimeout, [this, guarded] {
                     if (!guarded) return;
                     atDoor.erase(guarded.data());
                     guarded->abort();
                     guarded->deleteLater();
                   })));
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { sort(socket); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
      if (atDoor.erase(socket)) socket->deleteLater();
    });
    if (socket->bytesAvailable() > 0) sort(socket);
  }

  void sort(QTcpSocket* socket) {
    if (!atDoor.count(socket)) return;
    constexpr qint64 kMaxHead = 16 * 1024;
    const QByteArray head = socket->peek(kMaxHead);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
      if (head.size() >= kMaxHead) {
        atDoor.erase(socket);
        socket->abort();
        socket->deleteLater();
      }
      return;
    }
    atDoor.erase(socket);
    QObject::disconnect(socket, nullptr, socket, nullptr);
    bool upgrade = false;
    for (const QByteArray& line : head.left(end).split('\n')) {
      const qsizetype colon = line.indexOf(':');
      if (colon > 0 && line.left(colon).trimmed().toLower() == "upgrade" &&
          line.mid(colon + 1).trimmed().toLower() == "websocket")
        upgrade = true;
    }
    if (upgrade) {
      accept(socket);
    } else if (options.plainHttp) {
      options.plainHttp(socket);
    } else {
      socket->write("HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
      socket->disconnectFromHost();
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  }

  // A WebSocket handshake: the connection is the server's once its handshake is answered.
  void accept(QTcpSocket* tcp) {
    auto* socket = new ServerWebSocket(tcp, *scheduler);
    // Small frames until the hello is answered: a stranger's first frame is never read at the
    // size of a commit.
    socket->setMaxMessageSize(std::min(options.maxHelloFrameSize, options.maxFrameSize));
    handshaking.emplace(socket, socket);
    socket->onOpened = [this, socket] {
      handshaking.erase(socket);
      opened(socket);
    };
    socket->onDisconnected = [this, socket] {
      handshaking.erase(socket);
      socket->deleteLater();
    };
    socket->start(options.handshakeTimeout);
  }

  void opened(ServerWebSocket* socket) {
    auto c = std::make_shared<Connection>();
    c->number = nextConnection++;
    c->socket = socket;
    c->address = socket->peerAddress().toString();
    c->peer = QStringLiteral("%1:%2").arg(c->address).arg(socket->peerPort());
    c->transport = std::make_unique<InProcessTransport>(*server);
    connections[c->number] = c;
    log(QStringLiteral("connection %1 from %2").arg(c->number).arg(c->peer));
    armIdle(c);
    std::weak_ptr<Connection> weak = c;
    socket->onMessage = [this, weak](const QByteArray& bytes, bool isText) {
      auto c = weak.lock();
      if (!c) return;
      if (!isText) {
        onFrame(c, bytes);
        return;
      }
      refused(*c, QStringLiteral("frame"), QStringLiteral("a text frame"));
      sendError(*c, std::nullopt, ErrorCode::InvalidArgument, QStringLiteral("Frames are binary"));
      if (!c->greeted) c->socket->close(ServerWebSocket::ProtocolError, QStringLiteral("malformed"));
    };
    const quint64 number = c->number;
    socket->onDisconnected = [this, number, socket] {
      if (const auto it = connections.find(number); it != connections.end()) dropWatches(*it->second);
      connections.erase(number);
      socket->deleteLater();
    };
  }

  void onFrame(const std::shared_ptr<Connection>& c, const QByteArray& bytes) {
    armIdle(c);
    Map frame;
    try {
      frame = wire::decodeFrame(bytes, true);
    } catch (const DocdbError& e) {
      refused(*c, QStringLiteral("frame"), e.message());
      sendError(*c, std::nullopt, ErrorCode::InvalidArgument, e.message());
      // Before its hello a connection has nothing to lose: it is not a client of this server.
      if (!c->greeted) c->socket->close(ServerWebSocket::ProtocolError, QStringLiteral("malformed"));
      return;
    }
    const QString kind = text(frame, "t");
    if (!c->greeted) {
      if (kind != QLatin1String("hello")) {
        refused(*c, kind, QStringLiteral("a request before the hello"));
        sendError(*c, std::nullopt, ErrorCode::FailedPrecondition,
                  QStringLiteral("A connection begins with its hello"));
        c->socket->close(ServerWebSocket::ProtocolError, QStringLiteral("no hello"));
        return;
      }
      const Value version = frame.value(QStringLiteral("v"));
      if (version.type() != ValueType::Integer || version.toInt() != wire::kProtocolVersion) {
        refused(*c, kind, QStringLiteral("protocol version %1").arg(version.debugString()));
        Map error;
        error.insert(QStringLiteral("t"), QStringLiteral("error"));
        error.insert(QStringLiteral("v"), qint64(wire::kProtocolVersion));
        error.insert(QStringLiteral("c"), errorCodeName(ErrorCode::FailedPrecondition));
        error.insert(QStringLiteral("m"), wire::otherProtocolVersionMessage());
        send(*c, std::move(error));
        c->socket->close(ServerWebSocket::ProtocolError, wire::otherProtocolVersionMessage());
        return;
      }
      c->greeted = true;
      c->socket->setMaxMessageSize(options.maxFrameSize);
      Map hello;
      hello.insert(QStringLiteral("t"), QStringLiteral("hello"));
      hello.insert(QStringLiteral("v"), qint64(wire::kProtocolVersion));
      if (!options.webUrl.isEmpty()) hello.insert(QStringLiteral("w"), options.webUrl);
      send(*c, std::move(hello));
      return;
    }
    if (kind == QLatin1String("ping")) return;
    const Value idValue = frame.value(QStringLiteral("id"));
    if (idValue.type() != ValueType::Integer) {
      refused(*c, kind, QStringLiteral("no request id"));
      sendError(*c, std::nullopt, ErrorCode::InvalidArgument, QStringLiteral("A request has an id"));
      return;
    }
    const qint64 id = idValue.toInt();
    const QString token = text(frame, "k");
    if (kind == QLatin1String("account")) {
      answerAccount(*c, id, token, frame);
      return;
    }
    try {
      if (kind == QLatin1String("get")) {
        const QString path = frame.value(QStringLiteral("p")).toString();
        answer<DocumentResponse>(c, id, kind, c->transport->getDocument(token, path), [](const DocumentResponse& r) {
          Map m;
          if (r.document) m.insert(QStringLiteral("d"), wire::encodeDocument(*r.document));
          m.insert(QStringLiteral("rt"), r.readTime);
          return m;
        });
      } else if (kind == QLatin1String("query")) {
        const Query query = wire::decodeQuery(frame.value(QStringLiteral("q")));
        answer<QueryResponse>(c, id, kind, c->transport->runQuery(token, query), [](const QueryResponse& r) {
          Map m;
          m.insert(QStringLiteral("docs"), wire::encodeDocuments(r.documents));
          m.insert(QStringLiteral("rt"), r.readTime);
          return m;
        });
      } else if (kind == QLatin1String("count")) {
        const Query query = wire::decodeQuery(frame.value(QStringLiteral("q")));
        answer<qint64>(c, id, kind, c->transport->count(token, query), [](qint64 n) {
          Map m;
          m.insert(QStringLiteral("n"), n);
          return m;
        });
      } else if (kind == QLatin1String("commit")) {
        const QList<Write> writes = wire::decodeWrites(frame.value(QStringLiteral("w")), true);
        const QString batchKey = text(frame, "b");
        answer<CommitResponse>(c, id, kind, c->transport->commit(token, writes, batchKey),
                               [](const CommitResponse& r) { return wire::encodeCommitResponse(r); });
      } else if (kind == QLatin1String("watch")) {
        startWatch(c, id, token, frame);
      } else if (kind == QLatin1String("unwatch")) {
        const auto it = c->watches.find(id);
        if (it != c->watches.end()) dropWatch(*c, it, true);
      } else {
        refused(*c, kind, QStringLiteral("unknown request kind"));
        sendError(*c, id, ErrorCode::InvalidArgument, QStringLiteral("Unknown request kind \"%1\"").arg(kind.left(40)));
      }
    } catch (const DocdbError& e) {
      refused(*c, kind, e.message());
      if (kind == QLatin1String("watch")) {
        // A watch is answered with events: this one ends at once.
        Map event;
        event.insert(QStringLiteral("t"), QStringLiteral("event"));
        event.insert(QStringLiteral("id"), id);
        event.insert(QStringLiteral("e"), QStringLiteral("error"));
        wire::encodeError(std::current_exception(), event);
        send(*c, std::move(event));
      } else {
        sendError(*c, id, e.code(), e.message());
      }
    }
  }

  void registerRelayAttempt(Connection& c, const Map& frame) {
    if (!options.relayAttempt || !c.socket)
      throwError(ErrorCode::Unavailable, QStringLiteral("This server has no sign-in relay page"));
    const qint64 port = frame.value(QStringLiteral("port")).toInt();
    const QString state = text(frame, "state");
    if (port < 1 || port > 65535 || !web::isValidRelayState(state))
      throwError(ErrorCode::InvalidArgument, QStringLiteral("A sign-in attempt needs a port and a state"));
    if (!options.relayAttempt(c.socket->peerAddress(), quint16(port), state))
      throwError(ErrorCode::ResourceExhausted, QStringLiteral("Too many sign-in attempts from this address"));
  }

  void answerAccount(Connection& c, qint64 id, const QString& token, const Map& frame) {
    const QString op = text(frame, "op");
    Map reply;
    try {
      if (op == QLatin1String("registerRelayAttempt")) {
        registerRelayAttempt(c, frame);
        reply.insert(QStringLiteral("t"), QStringLiteral("reply"));
        reply.insert(QStringLiteral("id"), id);
        send(c, std::move(reply));
        return;
      }
      if (!options.accounts) throwError(ErrorCode::Unavailable, QStringLiteral("This server keeps no accounts"));
      accounts::AccountService& a = *options.accounts;
      const QString provider = text(frame, "provider");
      if (op == QLatin1String("signInWithIdp")) {
        reply = wire::encodeSignIn(a.signInWithIdp(provider, text(frame, "idp")));
      } else if (op == QLatin1String("linkWithIdp")) {
        reply = wire::encodeSignIn(a.linkWithIdp(token, provider, text(frame, "idp")));
      } else if (op == QLatin1String("reauthenticateWithIdp")) {
        reply = wire::encodeSignIn(a.reauthenticateWithIdp(token, provider, text(frame, "idp")));
      } else if (op == QLatin1String("unlinkProvider")) {
        reply.insert(QStringLiteral("account"), wire::encodeAccount(a.unlinkProvider(token, provider)));
      } else if (op == QLatin1String("refresh")) {
        reply.insert(QStringLiteral("tokens"), wire::encodeTokens(a.refresh(text(frame, "refresh"))));
      } else if (op == QLatin1String("lookup")) {
        reply.insert(QStringLiteral("account"), wire::encodeAccount(a.lookup(token)));
      } else if (op == QLatin1String("updateProfile")) {
        const auto optional = [&](const char* key) -> std::optional<QString> {
          if (!frame.contains(QLatin1String(key))) return std::nullopt;
          return text(frame, key);
        };
        reply.insert(QStringLiteral("account"),
                     wire::encodeAccount(a.updateProfile(token, optional("name"), optional("photo"))));
      } else if (op == QLatin1String("deleteAccount")) {
        a.deleteAccount(token);
      } else {
        throwError(ErrorCode::InvalidArgument, QStringLiteral("Unknown account operation \"%1\"").arg(op.left(40)));
      }
    } catch (const accounts::AccountError& e) {
      refused(c, QStringLiteral("account %1").arg(op.left(40)), e.code());
      Map error;
      error.insert(QStringLiteral("t"), QStringLiteral("error"));
      error.insert(QStringLiteral("id"), id);
      wire::encodeAccountError(e, error);
      send(c, std::move(error));
      return;
    } catch (const DocdbError& e) {
      refused(c, QStringLiteral("account %1").arg(op.left(40)), e.codeName());
      sendError(c, id, e.code(), e.message());
      return;
    } catch (const std::exception& e) {
      // The service's own failure (its store): logged here, not shown to the caller.
      log(QStringLiteral("account %1 failed: %2").arg(op.left(40), QString::fromUtf8(e.what())));
      Map error;
      error.insert(QStringLiteral("t"), QStringLiteral("error"));
      error.insert(QStringLiteral("id"), id);
      wire::encodeAccountError(
          accounts::AccountError(QStringLiteral("internal-error"), QStringLiteral("The account service failed")),
          error);
      send(c, std::move(error));
      return;
    }
    reply.insert(QStringLiteral("t"), QStringLiteral("reply"));
    reply.insert(QStringLiteral("id"), id);
    send(c, std::move(reply));
  }

  void startWatch(const std::shared_ptr<Connection>& c, qint64 id, const QString& token, const Map& frame) {
    WatchTarget target;
    if (frame.contains(QStringLiteral("q")))
      target.query = wire::decodeQuery(frame.value(QStringLiteral("q")));
    else
      target.documentPath = frame.value(QStringLiteral("p")).toString();
    auto endWatch = [this, &c, id](ErrorCode code, const QString& message) {
      Map event;
      event.insert(QStringLiteral("t"), QStringLiteral("event"));
      event.insert(QStringLiteral("id"), id);
      event.insert(QStringLiteral("e"), QStringLiteral("error"));
      wire::encodeError(std::make_exception_ptr(DocdbError(code, message)), event);
      send(*c, std::move(event));
    };
    if (c->watches.contains(id)) {
      refused(*c, QStringLiteral("watch"), QStringLiteral("a watch id in use"));
      endWatch(ErrorCode::InvalidArgument, QStringLiteral("The watch id is in use"));
      return;
    }
    if (int(c->watches.size()) >= options.maxWatches) {
      refused(*c, QStringLiteral("watch"), QStringLiteral("too many watches"));
      endWatch(ErrorCode::ResourceExhausted,
               QStringLiteral("A connection may follow at most %1 watches").arg(options.maxWatches));
      return;
    }
    const QString account = claimedUid(token);
    // Watches without a token (signed-out clients, each its own) count per connection and in
    // all, not as one account.
    const auto mine = watchesPerAccount.find(account);
    if (!account.isEmpty() && mine != watchesPerAccount.end() && mine->second >= options.maxWatchesPerAccount) {
      refused(*c, QStringLiteral("watch"), QStringLiteral("too many watches of one account"));
      endWatch(ErrorCode::ResourceExhausted,
               QStringLiteral("An account may follow at most %1 watches").arg(options.maxWatchesPerAccount));
      return;
    }
    if (watchesTotal >= options.maxWatchesTotal) {
      refused(*c, QStringLiteral("watch"), QStringLiteral("too many watches on the server"));
      endWatch(ErrorCode::ResourceExhausted, QStringLiteral("The server follows as many watches as it can"));
      return;
    }
    ++watchesTotal;
    ++watchesPerAccount[account];
    c->watches[id].account = account;
    std::weak_ptr<Connection> weak = c;
    const WatchId started =
        c->transport->watch(token, target, [this, weak, id](const std::shared_ptr<const WatchEvent>& event) {
          auto c = weak.lock();
          if (!c) return;
          if (event->kind == WatchEvent::Kind::Error) {
            if (const auto it = c->watches.find(id); it != c->watches.end()) dropWatch(*c, it, false);
            refused(*c, QStringLiteral("watch"), describeError(event->error));
          }
          Map frame;
          frame.insert(QStringLiteral("t"), QStringLiteral("event"));
          frame.insert(QStringLiteral("id"), id);
          wire::encodeWatchEvent(*event, frame);
          send(*c, std::move(frame));
        });
    // (Unless it ended already, inside the call.)
    if (const auto it = c->watches.find(id); it != c->watches.end()) it->second.id = started;
  }

  static QString describeError(std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const DocdbError& e) {
      return e.codeName();
    } catch (...) {
    }
    return QStringLiteral("internal");
  }

  template <typename R, typename Encode>
  void answer(const std::shared_ptr<Connection>& c, qint64 id, const QString& kind, async::Task<R> work,
              Encode encode) {
    async::detach(reply<R, Encode>(this, c, id, kind, std::move(work), std::move(encode)));
  }

  template <typename R, typename Encode>
  static async::Task<void> reply(Impl* self, std::weak_ptr<Connection> weak, qint64 id, QString kind,
                                 async::Task<R> work, Encode encode) {
    Map frame;
    std::exception_ptr error;
    try {
      R value = co_await work;
      frame = encode(value);
      frame.insert(QStringLiteral("t"), QStringLiteral("reply"));
    } catch (...) {
      error = std::current_exception();
    }
    auto c = weak.lock();
    if (!c) co_return;
    if (error) {
      frame.clear();
      frame.insert(QStringLiteral("t"), QStringLiteral("error"));
      wire::encodeError(error, frame);
      const QString code = frame.value(QStringLiteral("c")).toString();
      if (code == QLatin1String("permission-denied") || code == QLatin1String("unauthenticated") ||
          code == QLatin1String("invalid-argument"))
        self->refused(*c, kind, code);
    }
    frame.insert(QStringLiteral("id"), id);
    self->send(*c, std::move(frame));
  }
};

NetworkServer::NetworkServer(InProcessServer& server, Options options) : d_(std::make_unique<Impl>()) {
  d_->server = &server;
  d_->options = std::move(options);
  d_->scheduler = d_->options.scheduler ? d_->options.scheduler : &async::defaultScheduler();
}

NetworkServer::~NetworkServer() { close(); }

bool NetworkServer::listen(QString* error) {
  // One port for WebSocket connections and, with `plainHttp`, the web server: the door does TLS
  // and sorts each connection by its first request.
  if (d_->options.tls) {
    auto secure = std::make_unique<QSslServer>();
    secure->setSslConfiguration(*d_->options.tls);
    // A client that never finishes its TLS handshake is dropped too (on the system clock: the
    // handshake happens before the connection reaches the door).
    secure->setHandshakeTimeout(int(d_->options.handshakeTimeout.count()));
    d_->door = std::move(secure);
  } else {
    d_->door = std::make_unique<QTcpServer>();
  }
  // The door accepts a few beyond what it hands over; the rest wait in the system's queue.
  d_->door->setMaxPendingConnections(16);
  QObject::connect(d_->door.get(), &QTcpServer::pendingConnectionAvailable, d_->door.get(),
                   [this] { d_->takeAtDoor(); });
  QObject::connect(d_->door.get(), &QTcpServer::acceptError, d_->door.get(),
                   [this](QAbstractSocket::SocketError e) { d_->acceptFailed(e); });
  // Later, not inside the signal of the socket that gave its place back.
  d_->open->freed = [impl = d_.get(), door = d_->door.get()] {
    QMetaObject::invokeMethod(
        door, [impl] { impl->freed(); }, Qt::QueuedConnection);
  };
  if (!d_->door->listen(d_->options.address, d_->options.port)) {
    if (error) *error = d_->door->errorString();
    d_->open->freed = nullptr;
    d_->door.reset();
    return false;
  }
  return true;
}

quint16 NetworkServer::port() const { return d_->door ? d_->door->serverPort() : 0; }

QString NetworkServer::url() const {
  if (!d_->door) return {};
  QHostAddress address = d_->door->serverAddress();
  QString host = address.toString();
  if (address.protocol() == QAbstractSocket::IPv6Protocol) host = QStringLiteral("[%1]").arg(host);
  return QStringLiteral("%1://%2:%3")
      .arg(d_->options.tls ? QStringLiteral("wss") : QStringLiteral("ws"), host)
      .arg(port());
}

int NetworkServer::connectionCount() const { return int(d_->connections.size()); }

void NetworkServer::close() {
  d_->open->freed = nullptr;
  d_->resumeAfterError.cancel();
  if (d_->door) d_->door->close();
  for (auto& [socket, timer] : std::exchange(d_->atDoor, {})) {
    QObject::disconnect(socket, nullptr, socket, nullptr);
    socket->abort();
    socket->deleteLater();
  }
  d_->door.reset();
  for (auto& [raw, socket] : std::exchange(d_->handshaking, {})) {
    if (!socket) continue;
    socket->onOpened = nullptr;
    socket->onDisconnected = [s = socket.data()] { s->deleteLater(); };
    socket->abort();
  }
  auto connections = std::exchange(d_->connections, {});
  for (auto& [number, c] : connections) {
    d_->dropWatches(*c);
    if (ServerWebSocket* socket = c->socket) {
      // The socket goes on alone until its close frame is out.
      socket->onMessage = nullptr;
      socket->onDisconnected = [socket] { socket->deleteLater(); };
      socket->close(ServerWebSocket::GoingAway, QStringLiteral("the server stops"));
    }
  }
}

}  // namespace dorv::platform::backend
