// What the network module (dorv_net: Qt Network, Qt WebSockets and the libraries they bring)
// offers the program. The module is loaded with the first connection the program makes, so that
// a start that shows its first screen without going on the network maps none of it. Nothing here
// names a function of Qt Network: the program's code talks to the objects the module makes
// through the small interfaces below.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QObject;
class QSslConfiguration;

namespace dorv::platform::modules {

inline constexpr char kNetworkModule[] = "dorv_net";

// The TLS settings of a connection (the certificates to trust), held without naming Qt Network's
// functions: only code that has the whole QSslConfiguration (a test, the module) makes or reads
// one. Empty: the system's defaults.
//
//   options.tls = configuration;   // a QSslConfiguration
//   options.tls.reset();
class TlsConfiguration {
 public:
  TlsConfiguration() = default;
  template <typename Config, typename = std::enable_if_t<std::is_same_v<Config, QSslConfiguration>>>
  TlsConfiguration(const Config& config) : config_(std::make_shared<const Config>(config)) {}  // NOLINT

  explicit operator bool() const { return bool(config_); }
  void reset() { config_.reset(); }
  // Null when empty.
  const QSslConfiguration* get() const { return config_.get(); }

 private:
  std::shared_ptr<const QSslConfiguration> config_;
};

// One WebSocket client connection, made inside the module. Its events come on the thread that
// made it, never from within a call of its own functions. Destroying it releases the socket on a
// later turn, as a QObject's deleteLater does; events that come until then still run.
class WebSocketLink {
 public:
  struct Events {
    std::function<void()> connected;
    std::function<void(const QByteArray& message)> binaryMessage;
    // Why the connection failed or was cut (before `disconnected`).
    std::function<void(const QString& reason)> error;
    std::function<void()> disconnected;
  };

  virtual ~WebSocketLink() = default;
  virtual void open(const QUrl& url) = 0;
  virtual void sendBinary(const QByteArray& message) = 0;
  // Closes the connection in order; `disconnected` follows.
  virtual void close() = 0;
  // Drops the connection at once, without any further event.
  virtual void abort() = 0;
};

struct WebSocketSetup {
  // The largest frame and message the connection takes in.
  qint64 maxIncomingSize = 0;
  TlsConfiguration tls;
  WebSocketLink::Events events;
};

using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

// One HTTP request as the module's access sends it.
struct HttpCall {
  // How the request goes out: Get and Post as such (a POST that is redirected may go on as a GET),
  // Custom with `method` as it is written.
  enum class Operation { Get, Post, Custom };
  enum class Redirects { Default, NoLessSafe, Manual };

  Operation operation = Operation::Get;
  QByteArray method = "GET";
  QUrl url;
  RawHeaders headers;
  QByteArray body;
  Redirects redirects = Redirects::Default;
  // The request neither reads nor fills the access's disk cache, and asks for a fresh answer.
  bool bypassCache = false;
  TlsConfiguration tls;
};

// The answer to one HTTP request, under way until finished. Destroying it ends a request still
// under way, without `finished`.
class HttpReply {
 public:
  virtual ~HttpReply() = default;
  virtual bool isFinished() const = 0;
  // Ends the request at once; `finished` runs from within when it was still under way.
  virtual void abort() = 0;
  // Once finished: the HTTP status, 0 when the request got no answer (errorString() says why).
  virtual int status() const = 0;
  virtual QString errorString() const = 0;
  virtual RawHeaders headers() const = 0;
  virtual QByteArray body() = 0;
};

// A network access manager of the module's; used on the thread that made it.
class HttpAccess {
 public:
  virtual ~HttpAccess() = default;
  // `finished` runs once, on a later turn or from within abort().
  virtual std::unique_ptr<HttpReply> send(const HttpCall& call, std::function<void()> finished) = 0;
};

// One TCP connection, made inside the module. Its events come on the thread that owns it.
// Destroying it releases the socket on a later turn, as a QObject's deleteLater does.
class TcpStream {
 public:
  struct Events {
    std::function<void()> readyRead;
    std::function<void()> bytesWritten;
    std::function<void()> disconnected;
    std::function<void()> error;
  };

  virtual ~TcpStream() = default;
  // Replaces the handlers; clearEvents() drops them all.
  virtual void setEvents(Events events) = 0;
  virtual void clearEvents() = 0;
  virtual void setReadBufferSize(qint64 size) = 0;
  virtual qint64 bytesAvailable() const = 0;
  virtual qint64 bytesToWrite() const = 0;
  virtual QByteArray read(qint64 most) = 0;
  virtual QByteArray readAll() = 0;
  virtual void write(const QByteArray& bytes) = 0;
  virtual bool isConnected() const = 0;
  virtual void disconnectFromHost() = 0;
  virtual void abort() = 0;
  // The ends of the connection, addresses as text ("127.0.0.1").
  virtual QString peerAddress() const = 0;
  virtual quint16 peerPort() const = 0;
  virtual QString localAddress() const = 0;
  virtual quint16 localPort() const = 0;
};

// A TCP listener on the loopback address, made inside the module.
class TcpListener {
 public:
  virtual ~TcpListener() = default;
  // Binds to 127.0.0.1 on `port` (0: any free one); false when that fails.
  virtual bool listenOnLoopback(quint16 port) = 0;
  virtual quint16 port() const = 0;
  virtual QString address() const = 0;
  virtual bool isListening() const = 0;
  virtual void close() = 0;
  // The next connection waiting, or null.
  virtual std::unique_ptr<TcpStream> nextPendingConnection() = 0;
};

// Where a request for a URL is sent (see platform/device/http_client.h).
using UrlResolver = std::function<QUrl(const QUrl&)>;

// The module's exported functions. A "manager" is a QNetworkAccessManager and a "cache" a
// QAbstractNetworkCache, passed as the QObject they are.
inline constexpr char kNewWebSocketSymbol[] = "dorv_net_new_websocket";
using NewWebSocket = WebSocketLink* (*)(const WebSocketSetup* setup);
inline constexpr char kNewHttpAccessSymbol[] = "dorv_net_new_http_access";
using NewHttpAccess = HttpAccess* (*)();
inline constexpr char kManagerAccessSymbol[] = "dorv_net_manager_access";
using ManagerAccess = HttpAccess* (*)(QObject* manager);
inline constexpr char kNewManagerSymbol[] = "dorv_net_new_manager";
using NewManager = QObject* (*)(const QString* cacheFolder, qint64 cacheBytes, QObject* parent);
inline constexpr char kSetResolverSymbol[] = "dorv_net_set_resolver";
using SetResolver = void (*)(QObject* manager, const UrlResolver* resolver);
inline constexpr char kManagerCacheSymbol[] = "dorv_net_manager_cache";
using ManagerCache = QObject* (*)(QObject* manager);
inline constexpr char kCacheReadSymbol[] = "dorv_net_cache_read";
using CacheRead = bool (*)(QObject* cache, const QUrl* url, QByteArray* bytes);
inline constexpr char kCacheWriteSymbol[] = "dorv_net_cache_write";
using CacheWrite = void (*)(QObject* cache, const QUrl* url, const RawHeaders* headers, const QByteArray* body,
                            qint64 keepDays);
inline constexpr char kCacheRemoveSymbol[] = "dorv_net_cache_remove";
using CacheRemove = bool (*)(QObject* cache, const QUrl* url);
inline constexpr char kNewTcpListenerSymbol[] = "dorv_net_new_tcp_listener";
using NewTcpListener = TcpListener* (*)(const std::function<void()>* newConnection);
inline constexpr char kAdoptTcpSocketSymbol[] = "dorv_net_adopt_tcp_socket";
using AdoptTcpSocket = TcpStream* (*)(QObject* socket);
inline constexpr char kAddressFactsSymbol[] = "dorv_net_address_facts";
using AddressFacts = bool (*)(const QString* address, bool* loopback, quint32* ipv4, bool* isIpv4);
inline constexpr char kTcpSocketOwnerSymbol[] = "dorv_net_tcp_socket_owner";
using TcpSocketOwner = bool (*)(const QByteArray* table, const QString* peer, quint16 peerPort, const QString* local,
                                quint16 localPort, unsigned* owner);

// Through the module, loading it on the first call; null when the module cannot be loaded
// (networkModuleError() then says why).
std::unique_ptr<WebSocketLink> newWebSocket(const WebSocketSetup& setup);
// An access of its own, without a disk cache.
std::unique_ptr<HttpAccess> newHttpAccess();
// An access through `manager` (a QNetworkAccessManager), which must outlive it.
std::unique_ptr<HttpAccess> managerAccess(QObject* manager);
// A network access manager (made in the module, a child of `parent`) that sends each request to
// the address its resolver gives, with a disk cache in `cacheFolder` of at most `cacheBytes` when
// the folder is not empty; null without the module.
QObject* newNetworkManager(const QString& cacheFolder, qint64 cacheBytes, QObject* parent);
// Sets the resolver of a manager made by newNetworkManager().
void setNetworkManagerResolver(QObject* manager, const UrlResolver& resolver);
// The manager's disk cache; null when it has none.
QObject* networkManagerCache(QObject* manager);

// A disk cache of network answers, kept by URL. A cached answer past its expiry date is removed
// and not read. Failures read as "not cached", never throw.
std::optional<QByteArray> readNetworkCache(QObject* cache, const QUrl& url);
// Keeps the body with these headers for `keepDays` days; nothing is kept when it cannot be written whole.
void writeNetworkCache(QObject* cache, const QUrl& url, const RawHeaders& headers, const QByteArray& body,
                       qint64 keepDays);
// False when the cache had no answer for the URL.
bool removeFromNetworkCache(QObject* cache, const QUrl& url);

// A loopback listener; `newConnection` runs when connections wait. Null without the module.
std::unique_ptr<TcpListener> newTcpListener(std::function<void()> newConnection);
// The connection of a QTcpSocket accepted elsewhere (it takes the socket over); null without the module.
std::unique_ptr<TcpStream> adoptTcpSocket(QObject* socket);

// What an address in text is: whether it names this machine's loopback, and its IPv4 form (an
// IPv6-mapped one included) when it has one. False for text that is no address, and without the module.
struct AddressInfo {
  bool loopback = false;
  bool isIpv4 = false;
  quint32 ipv4 = 0;
};
std::optional<AddressInfo> addressInfo(const QString& address);
// The owner (uid) of the TCP socket at `peer`:`peerPort` connected to `local`:`localPort` as a
// table in the format of /proc/net/tcp lists it (see platform/backend/web/loopback_peer.h).
std::optional<unsigned> tcpSocketOwnerIn(const QByteArray& table, const QString& peer, quint16 peerPort,
                                         const QString& local, quint16 localPort);
// Empty while the module loaded (or was not needed yet).
QString networkModuleError();

}  // namespace dorv::platform::modules
