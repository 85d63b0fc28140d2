// The network module: Qt Network and Qt WebSockets behind platform/modules/network.h.
#include <QAbstractNetworkCache>
#include <QAbstractSocket>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

#include "platform/backend/web/loopback_peer.h"
#include "platform/device/http_client.h"
#include "platform/modules/network.h"

namespace {

using dorv::platform::modules::HttpAccess;
using dorv::platform::modules::HttpCall;
using dorv::platform::modules::HttpReply;
using dorv::platform::modules::RawHeaders;
using dorv::platform::modules::TcpListener;
using dorv::platform::modules::TcpStream;
using dorv::platform::modules::WebSocketLink;
using dorv::platform::modules::WebSocketSetup;

// Wraps a QWebSocket that has no parent; the destructor hands its release to the event loop.
class WebSocketClient final : public WebSocketLink {
 public:
  explicit WebSocketClient(const WebSocketSetup& setup)
      : socket_(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest)) {
    QWebSocket* s = socket_;
    s->setMaxAllowedIncomingFrameSize(quint64(setup.maxIncomingSize));
    s->setMaxAllowedIncomingMessageSize(quint64(setup.maxIncomingSize));
    // Without settings the socket keeps Qt's default TLS configuration.
    if (const QSslConfiguration* tls = setup.tls.get()) s->setSslConfiguration(*tls);
    // The handlers are copied into the connections: they may still run after this object is
    // gone, until the socket itself goes.
    const WebSocketLink::Events& on = setup.events;
    if (on.connected) QObject::connect(s, &QWebSocket::connected, s, on.connected);
    if (on.binaryMessage) QObject::connect(s, &QWebSocket::binaryMessageReceived, s, on.binaryMessage);
    // The signal carries just an error code, so the handler is given the socket's text. Capturing
    // the raw pointer holds because the socket is also the receiver: the connection ends when it
    // does.
    if (on.error)
      QObject::connect(s, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), s,
                       [s, error = on.error](QAbstractSocket::SocketError) { error(s->errorString()); });
    if (on.disconnected) QObject::connect(s, &QWebSocket::disconnected, s, on.disconnected);
  }
  // Deferred, because this object may be destroyed from within one of the socket's own signals,
  // where deleting the sender at once would break the emission.
  ~WebSocketClient() override { socket_->deleteLater(); }

  void open(const QUrl& url) override { socket_->open(url); }
  void sendBinary(const QByteArray& message) override { socket_->sendBinaryMessage(message); }
  void close() override { socket_->close(); }
  void abort() override {
    // Must come before the abort, which would otherwise report the disconnection to the handlers.
    QObject::disconnect(socket_, nullptr, nullptr, nullptr);
    socket_->abort();
  }

 private:
  QWebSocket* socket_;
};

// Follows a QNetworkReply that is a child of its manager and so may be deleted before this object.
// The guarded pointer then turns null, and the reply reads as finished, with status 0 and no
// headers or body.
class NetworkReply final : public HttpReply {
 public:
  NetworkReply(QNetworkReply* reply, std::function<void()> finished) : reply_(reply) {
    if (finished) QObject::connect(reply, &QNetworkReply::finished, reply, std::move(finished));
  }
  ~NetworkReply() override {
    if (!reply_) return;
    // Disconnecting first keeps the abort from running the finished handler, which may refer to
    // things that are already going away.
    QObject::disconnect(reply_, nullptr, nullptr, nullptr);
    reply_->abort();
    reply_->deleteLater();
  }

  bool isFinished() const override { return !reply_ || reply_->isFinished(); }
  void abort() override {
    if (reply_) reply_->abort();
  }
  // The attribute is missing when no HTTP answer came, as after a refused connection, which gives
  // 0; a 404 answer gives 404.
  int status() const override {
    if (!reply_) return 0;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
  }
  QString errorString() const override { return reply_ ? reply_->errorString() : QString(); }
  RawHeaders headers() const override {
    RawHeaders out;
    if (reply_)
      for (const auto& pair : reply_->rawHeaderPairs()) out.append({pair.first, pair.second});
    return out;
  }
  // Reading consumes the data: a second call does not return the same bytes again.
  QByteArray body() override { return reply_ ? reply_->readAll() : QByteArray(); }

 private:
  QPointer<QNetworkReply> reply_;
};

// Turns the call into a Qt request and starts it on the manager, which becomes the parent of the
// reply. The body is not used for Get, and the method text counts only for Custom.
QNetworkReply* sendOn(QNetworkAccessManager& manager, const HttpCall& call) {
  QNetworkRequest r(call.url);
  // Setting a header again replaces its value, so of two entries with the same name the last one
  // is sent.
  for (const auto& [name, value] : call.headers) r.setRawHeader(name, value);
  if (call.bypassCache) {
    // Two attributes are needed: the first skips the cache when loading, the second keeps the
    // answer from being stored.
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    r.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  }
  switch (call.redirects) {
    case HttpCall::Redirects::Default:
      // No attribute is set, so the manager's own redirect policy applies.
      break;
    case HttpCall::Redirects::NoLessSafe:
      r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
      break;
    case HttpCall::Redirects::Manual:
      r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
      break;
  }
  if (const QSslConfiguration* tls = call.tls.get()) r.setSslConfiguration(*tls);
  switch (call.operation) {
    case HttpCall::Operation::Get:
      return manager.get(r);
    case HttpCall::Operation::Post:
      return manager.post(r, call.body);
    case HttpCall::Operation::Custom:
      // Leaves the switch for the custom request below, which sends the method text as given.
      break;
  }
  return manager.sendCustomRequest(r, call.method, call.body);
}

class NetworkAccess final : public HttpAccess {
 public:
  // Its own manager.
  NetworkAccess() : owned_(std::make_unique<QNetworkAccessManager>()), manager_(owned_.get()) {}
  // Another's, which outlives it.
  explicit NetworkAccess(QNetworkAccessManager* manager) : manager_(manager) {}

  // The handler is connected after the request has started; this works because Qt reports the end
  // of a request from the event loop, not from within the starting call.
  std::unique_ptr<HttpReply> send(const HttpCall& call, std::function<void()> finished) override {
    return std::make_unique<NetworkReply>(sendOn(*manager_, call), std::move(finished));
  }

 private:
  // Must stay declared before manager_, which the default constructor initialises from it. Empty
  // when the manager belongs to someone else. When an owned manager goes, its replies go too, and
  // the NetworkReply objects still held see a null pointer.
  std::unique_ptr<QNetworkAccessManager> owned_;
  QNetworkAccessManager* manager_;
};

class TcpConnection final : public TcpStream {
 public:
  // A socket accepted by a QTcpServer is the server's child. Clearing the parent lets the
  // connection outlive its listener and makes this object responsible for the release.
  explicit TcpConnection(QTcpSocket* socket) : socket_(socket) { socket->setParent(nullptr); }
  ~TcpConnection() override {
    if (socket_) socket_->deleteLater();
  }

  void setEvents(Events events) override {
    // Without this, a second call would add handlers beside the earlier ones and each event would
    // run both.
    clearEvents();
    QTcpSocket* s = socket_;
    if (events.readyRead) QObject::connect(s, &QTcpSocket::readyRead, &context_, events.readyRead);
    if (events.bytesWritten)
      QObject::connect(s, &QTcpSocket::bytesWritten, &context_, [fn = events.bytesWritten](qint64) { fn(); });
    if (events.disconnected) QObject::connect(s, &QTcpSocket::disconnected, &context_, events.disconnected);
    if (events.error)
      QObject::connect(s, &QTcpSocket::errorOccurred, &context_,
                       [fn = events.error](QAbstractSocket::SocketError) { fn(); });
  }
  void clearEvents() override {
    // Matching on context_ removes just the connections made by setEvents(); what other code has
    // connected to the socket stays.
    if (socket_) QObject::disconnect(socket_, nullptr, &context_, nullptr);
  }
  void setReadBufferSize(qint64 size) override { socket_->setReadBufferSize(size); }
  qint64 bytesAvailable() const override { return socket_ ? socket_->bytesAvailable() : 0; }
  qint64 bytesToWrite() const override { return socket_ ? socket_->bytesToWrite() : 0; }
  QByteArray read(qint64 most) override { return socket_ ? socket_->read(most) : QByteArray(); }
  QByteArray readAll() override { return socket_ ? socket_->readAll() : QByteArray(); }
  void write(const QByteArray& bytes) override {
    if (socket_) socket_->write(bytes);
  }
  // A socket that is still sending its last bytes after disconnectFromHost() is in the closing
  // state and already counts as not connected.
  bool isConnected() const override { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }
  void disconnectFromHost() override {
    if (socket_) socket_->disconnectFromHost();
  }
  void abort() override {
    if (socket_) socket_->abort();
  }
  QString peerAddress() const override { return socket_ ? socket_->peerAddress().toString() : QString(); }
  quint16 peerPort() const override { return socket_ ? socket_->peerPort() : 0; }
  QString localAddress() const override { return socket_ ? socket_->localAddress().toString() : QString(); }
  quint16 localPort() const override { return socket_ ? socket_->localPort() : 0; }

 private:
  // Turns null when the socket is deleted elsewhere; the getters then answer 0, false or empty.
  QPointer<QTcpSocket> socket_;
  QObject context_;  // the receiver of the socket's events: they end with this object
};

// Accepts connections on the IPv4 loopback address and hands them out as TcpConnection objects
// that no longer depend on the server.
class LoopbackListener final : public TcpListener {
 public:
  explicit LoopbackListener(std::function<void()> newConnection) {
    if (newConnection) QObject::connect(&server_, &QTcpServer::newConnection, &server_, std::move(newConnection));
  }
  // With port 0 the system picks a free port, which port() reports once listening has begun.
  bool listenOnLoopback(quint16 port) override { return server_.listen(QHostAddress(QHostAddress::LocalHost), port); }
  quint16 port() const override { return server_.serverPort(); }
  QString address() const override { return server_.serverAddress().toString(); }
  bool isListening() const override { return server_.isListening(); }
  void close() override { server_.close(); }
  std::unique_ptr<TcpStream> nextPendingConnection() override {
    QTcpSocket* socket = server_.nextPendingConnection();
    return socket ? std::make_unique<TcpConnection>(socket) : nullptr;
  }

 private:
  QTcpServer server_;
};

using dorv::platform::device::ResolvingNetworkAccessManager;

}  // namespace

// The exported names must equal the symbol strings in network.h, and the signatures the function
// types beside them: lookup is by name, and a mismatch shows neither when building nor when
// loading. Objects returned by the factories belong to the caller.
extern "C" Q_DECL_EXPORT HttpAccess* dorv_net_new_http_access() { return new NetworkAccess(); }

// The cast is unchecked, so the object must really be a QNetworkAccessManager.
extern "C" Q_DECL_EXPORT HttpAccess* dorv_net_manager_access(QObject* manager) {
  return new NetworkAccess(static_cast<QNetworkAccessManager*>(manager));
}

extern "C" Q_DECL_EXPORT QObject* dorv_net_new_manager(const QString* cacheFolder, qint64 cacheBytes, QObject* parent) {
  auto* manager = new ResolvingNetworkAccessManager(parent);
  // An empty folder means no disk cache, and dorv_net_manager_cache() then returns null. Otherwise
  // the cache is a child of the manager and goes with it.
  if (!cacheFolder->isEmpty()) {
    auto* cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(*cacheFolder);
    cache->setMaximumCacheSize(cacheBytes);
    manager->setCache(cache);
  }
  return manager;
}

extern "C" Q_DECL_EXPORT void dorv_net_set_resolver(QObject* manager,
                                                    const dorv::platform::modules::UrlResolver* resolver) {
  // Valid just for managers from dorv_net_new_manager(); a plain QNetworkAccessManager is not of
  // this type.
  static_cast<ResolvingNetworkAccessManager*>(manager)->setResolver(*resolver);
}

extern "C" Q_DECL_EXPORT QObject* dorv_net_manager_cache(QObject* manager) {
  return static_cast<QNetworkAccessManager*>(manager)->cache();
}

// Returns false, leaving bytes untouched, when there is no entry, it has expired or its data
// cannot be opened. An entry written on 1 March with keepDays 7 expires on 8 March; a read on 9
// March removes it. An entry without an expiry date does not age here.
extern "C" Q_DECL_EXPORT bool dorv_net_cache_read(QObject* object, const QUrl* url, QByteArray* bytes) {
  auto* cache = static_cast<QAbstractNetworkCache*>(object);
  const QNetworkCacheMetaData meta = cache->metaData(*url);
  if (!meta.isValid()) return false;
  if (meta.expirationDate().isValid() && meta.expirationDate() < QDateTime::currentDateTimeUtc()) {
    cache->remove(*url);
    return false;
  }
  // The cache gives the device to its caller, who has to delete it.
  std::unique_ptr<QIODevice> device(cache->data(*url));
  if (!device) return false;
  *bytes = device->readAll();
  return true;
}

extern "C" Q_DECL_EXPORT void dorv_net_cache_write(QObject* object, const QUrl* url, const RawHeaders* headers,
                                                   const QByteArray* body, qint64 keepDays) {
  auto* cache = static_cast<QAbstractNetworkCache*>(object);
  QNetworkCacheMetaData meta;
  meta.setUrl(*url);
  meta.setSaveToDisk(true);
  meta.setLastModified(QDateTime::currentDateTimeUtc());
  meta.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(keepDays));
  QNetworkCacheMetaData::RawHeaderList raw;
  for (const auto& h : *headers) raw.append(h);
  meta.setRawHeaders(raw);
  // A store has two steps: prepare() gives a device to write to, and insert() makes the entry
  // readable. The cache owns this device, so it is not deleted here; null means the cache declines
  // the entry.
  QIODevice* device = cache->prepare(meta);
  if (!device) return;
  // After a short write, as on a full disk, remove() cancels the prepared entry so that no
  // truncated body can be read later.
  if (device->write(*body) == body->size())
    cache->insert(device);
  else
    cache->remove(*url);
}

extern "C" Q_DECL_EXPORT bool dorv_net_cache_remove(QObject* object, const QUrl* url) {
  // An exception must not leave through the C interface; it is reported as if nothing had been
  // removed.
  try {
    return static_cast<QAbstractNetworkCache*>(object)->remove(*url);
  } catch (...) {
    return false;
  }
}

extern "C" Q_DECL_EXPORT WebSocketLink* dorv_net_new_websocket(const WebSocketSetup* setup) {
  return new WebSocketClient(*setup);
}

extern "C" Q_DECL_EXPORT TcpListener* dorv_net_new_tcp_listener(const std::function<void()>* newConnection) {
  // Copies the function, so the caller's own may end after this call.
  return new LoopbackListener(*newConnection);
}

// The caller must not delete the socket afterwards: the returned stream releases it.
extern "C" Q_DECL_EXPORT TcpStream* dorv_net_adopt_tcp_socket(QObject* socket) {
  return new TcpConnection(static_cast<QTcpSocket*>(socket));
}

extern "C" Q_DECL_EXPORT bool dorv_net_address_facts(const QString* text, bool* loopback, quint32* ipv4, bool* isIpv4) {
  const QHostAddress address(*text);
  if (address.isNull()) return false;
  *loopback = address.isLoopback();
  *ipv4 = address.toIPv4Address(isIpv4);
  return true;
}

extern "C" Q_DECL_EXPORT bool dorv_net_tcp_socket_owner(const QByteArray* table, const QString* peer, quint16 peerPort,
                                                        const QString* local, quint16 localPort, unsigned* owner) {
  const auto found = dorv::platform::backend::web::tcpSocketOwner(*table, QHostAddress(*peer), peerPort,
                                                                  QHostAddress(*local), localPort);
  // Written only on a match, so the caller must look at the result before using owner.
  if (found) *owner = *found;
  return found.has_value();
}
