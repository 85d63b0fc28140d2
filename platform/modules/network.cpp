/*
 * Forwards the program's network calls to functions looked up by name in the network module. The
 * first lookup loads the module through one shared ModuleLibrary, and the found pointers are kept
 * in function-local statics. When a pointer is null, the wrappers return null, nullopt or false,
 * or do nothing, so callers must check results. Raw objects from the module's factories are put
 * into unique_ptr here, except the manager, which belongs to its QObject parent.
 */
#include "platform/modules/network.h"

#include "platform/modules/module_library.h"

namespace dorv::platform::modules {

namespace {

// Built on first use and shared by the lookups below, so the module is searched for once and its
// error text is in one place.
ModuleLibrary& networkModule() {
  static ModuleLibrary module(QString::fromLatin1(kNetworkModule));
  return module;
}

// The cast checks nothing: Fn must match the signature of the function exported under this symbol.
template <typename Fn>
Fn networkFunction(const char* symbol) {
  return reinterpret_cast<Fn>(networkModule().resolve(symbol));
}

}  // namespace

std::unique_ptr<WebSocketLink> newWebSocket(const WebSocketSetup& setup) {
  // The lookup runs once, and a null result is kept too, so a later call does not try again.
  static const auto make = networkFunction<NewWebSocket>(kNewWebSocketSymbol);
  return std::unique_ptr<WebSocketLink>(make ? make(&setup) : nullptr);
}

std::unique_ptr<HttpAccess> newHttpAccess() {
  static const auto make = networkFunction<NewHttpAccess>(kNewHttpAccessSymbol);
  return std::unique_ptr<HttpAccess>(make ? make() : nullptr);
}

std::unique_ptr<HttpAccess> managerAccess(QObject* manager) {
  static const auto make = networkFunction<ManagerAccess>(kManagerAccessSymbol);
  return std::unique_ptr<HttpAccess>(make && manager ? make(manager) : nullptr);
}

QObject* newNetworkManager(const QString& cacheFolder, qint64 cacheBytes, QObject* parent) {
  static const auto make = networkFunction<NewManager>(kNewManagerSymbol);
  return make ? make(&cacheFolder, cacheBytes, parent) : nullptr;
}

void setNetworkManagerResolver(QObject* manager, const UrlResolver& resolver) {
  // The lookup comes before the check of manager, so even a call with a null manager loads the
  // module.
  static const auto set = networkFunction<SetResolver>(kSetResolverSymbol);
  if (set && manager) set(manager, &resolver);
}

QObject* networkManagerCache(QObject* manager) {
  static const auto cache = networkFunction<ManagerCache>(kManagerCacheSymbol);
  return cache && manager ? cache(manager) : nullptr;
}

std::optional<QByteArray> readNetworkCache(QObject* cache, const QUrl& url) {
  // Returning before the lookup keeps a caller without a cache from loading the module.
  if (!cache) return std::nullopt;
  static const auto read = networkFunction<CacheRead>(kCacheReadSymbol);
  QByteArray bytes;
  if (!read || !read(cache, &url, &bytes)) return std::nullopt;
  return bytes;
}

void writeNetworkCache(QObject* cache, const QUrl& url, const RawHeaders& headers, const QByteArray& body,
                       qint64 keepDays) {
  if (!cache) return;
  static const auto write = networkFunction<CacheWrite>(kCacheWriteSymbol);
  if (write) write(cache, &url, &headers, &body, keepDays);
}

bool removeFromNetworkCache(QObject* cache, const QUrl& url) {
  if (!cache) return false;
  static const auto remove = networkFunction<CacheRemove>(kCacheRemoveSymbol);
  return remove && remove(cache, &url);
}

std::unique_ptr<TcpListener> newTcpListener(std::function<void()> newConnection) {
  static const auto make = networkFunction<NewTcpListener>(kNewTcpListenerSymbol);
  // The module gets the address of a parameter that ends with this call, so it has to copy the
  // function.
  return std::unique_ptr<TcpListener>(make ? make(&newConnection) : nullptr);
}

std::unique_ptr<TcpStream> adoptTcpSocket(QObject* socket) {
  static const auto adopt = networkFunction<AdoptTcpSocket>(kAdoptTcpSocketSymbol);
  return std::unique_ptr<TcpStream>(adopt && socket ? adopt(socket) : nullptr);
}

std::optional<AddressInfo> addressInfo(const QString& address) {
  static const auto facts = networkFunction<AddressFacts>(kAddressFactsSymbol);
  AddressInfo info;
  // A refusal by the module drops the half-filled info; the caller sees nullopt, not an address of
  // zero.
  if (!facts || !facts(&address, &info.loopback, &info.ipv4, &info.isIpv4)) return std::nullopt;
  return info;
}

std::optional<unsigned> tcpSocketOwnerIn(const QByteArray& table, const QString& peer, quint16 peerPort,
                                         const QString& local, quint16 localPort) {
  static const auto find = networkFunction<TcpSocketOwner>(kTcpSocketOwnerSymbol);
  unsigned owner = 0;
  // The separate result tells an owner of 0, a valid uid, from no owner found.
  if (!find || !find(&table, &peer, peerPort, &local, localPort, &owner)) return std::nullopt;
  return owner;
}

// Asking for the error does not load the module. The text can also name a missing function of a
// module that did load.
QString networkModuleError() { return networkModule().error(); }

}  // namespace dorv::platform::modules
