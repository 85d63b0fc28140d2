/*
 * Requests from get() and post() both end in the virtual send(), so a fake sees them just as the
 * network does. NetworkHttpClient hands the call to the network module, then suspends on a
 * completer until the reply finishes or the timer aborts it. The manager behind a default client
 * is held in a static and made at first use, while its resolver sits in a second static so that it
 * can be set earlier. The response helpers parse Content-Type anew on each call and keep nothing.
 */
#include "platform/device/http_client.h"

#include "platform/async/errors.h"
#include "platform/async/scheduler.h"
#include "platform/async/completer.h"
#include "platform/device/directories.h"
#include "platform/modules/network.h"

#include <QAbstractNetworkCache>
#include <QCoreApplication>
#include <QPointer>
#include <QStringDecoder>

namespace dorv::platform::device {

namespace {

// "text/html; charset=UTF-8" -> media type and parameters.
QList<QByteArray> contentTypeParts(const HttpResponse& response) {
  QList<QByteArray> parts = response.header("Content-Type").split(';');
  for (QByteArray& p : parts) p = p.trimmed();
  return parts;
}

// The QPointer turns null when the manager is destroyed, so a later use makes a new one instead of
// following a dangling pointer.
QPointer<QObject>& sharedManager() {
  static QPointer<QObject> manager;
  return manager;
}

AddressResolver& pendingResolver() {
  static AddressResolver resolver;
  return resolver;
}

}  // namespace

QByteArray HttpResponse::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

QString HttpResponse::contentType() const { return QString::fromLatin1(contentTypeParts(*this).value(0)).toLower(); }

QString HttpResponse::charset() const {
  const QList<QByteArray> parts = contentTypeParts(*this);
  for (qsizetype i = 1; i < parts.size(); ++i) {
    // For `text/html; charset="UTF-8"` the second part has its equals sign at 7, the quotes are
    // stripped and the result is "utf-8".
    const qsizetype eq = parts[i].indexOf('=');
    if (eq < 0 || parts[i].left(eq).trimmed().toLower() != "charset") continue;
    QByteArray value = parts[i].mid(eq + 1).trimmed();
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
    return QString::fromLatin1(value).toLower();
  }
  return {};
}

QString HttpResponse::text() const {
  const QString name = charset();
  if (!name.isEmpty()) {
    QStringDecoder decoder(name.toLatin1().constData());
    if (decoder.isValid()) return decoder.decode(body);
  }
  return QString::fromUtf8(body);
}

async::Task<HttpResponse> HttpClient::get(QUrl url, HttpHeaders headers, std::chrono::milliseconds timeout) {
  HttpRequest request;
  request.url = std::move(url);
  request.headers = std::move(headers);
  request.timeout = timeout;
  return send(std::move(request));
}

async::Task<HttpResponse> HttpClient::post(QUrl url, QByteArray body, HttpHeaders headers,
                                           std::chrono::milliseconds timeout) {
  HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.body = std::move(body);
  request.headers = std::move(headers);
  request.timeout = timeout;
  return send(std::move(request));
}

namespace {

// The shared manager, made in the network module with its first use; null without the module.
QObject* sharedManagerObject() {
  // This is a reference to the static, so the assignment below fills it for later callers. When no
  // manager can be made it stays null and the next call tries again.
  QPointer<QObject>& manager = sharedManager();
  if (!manager) {
    manager = modules::newNetworkManager(dataDirectory() + QStringLiteral("/image_cache"), 256LL * 1024 * 1024,
                                         QCoreApplication::instance());
    // Hands over a resolver that was set before the manager existed.
    if (manager) modules::setNetworkManagerResolver(manager, pendingResolver());
  }
  return manager;
}

}  // namespace

QNetworkAccessManager& sharedNetworkAccessManager() {
  QObject* manager = sharedManagerObject();
  if (!manager) throw HttpError(modules::networkModuleError().toStdString());
  return *static_cast<QNetworkAccessManager*>(manager);
}

QAbstractNetworkCache* sharedNetworkCache() {
  return static_cast<QAbstractNetworkCache*>(modules::networkManagerCache(sharedManagerObject()));
}

void setSharedAddressResolver(AddressResolver resolver) {
  pendingResolver() = resolver;
  // Asks sharedManager(), not sharedManagerObject(): setting a resolver must not create the
  // manager. One made later picks the resolver up from the static.
  if (QObject* manager = sharedManager()) modules::setNetworkManagerResolver(manager, resolver);
}

NetworkHttpClient::NetworkHttpClient() = default;

NetworkHttpClient::NetworkHttpClient(QNetworkAccessManager& manager) : manager_(&manager) {}

NetworkHttpClient::NetworkHttpClient(QNetworkAccessManager& manager, async::Scheduler& scheduler)
    : manager_(&manager), scheduler_(&scheduler) {}

NetworkHttpClient::~NetworkHttpClient() = default;

async::Task<HttpResponse> NetworkHttpClient::send(HttpRequest request) {
  // Kept for later requests of this client. A failed attempt leaves it null, so the next request
  // tries again.
  if (!access_) access_ = modules::managerAccess(manager_ ? manager_ : sharedManagerObject());
  if (!access_) throw HttpError(modules::networkModuleError().toStdString());
  modules::HttpCall call;
  // A GET that carries a body goes out as Custom, like a POST, with its method given by name.
  call.operation = request.body.isEmpty() && request.method == "GET" ? modules::HttpCall::Operation::Get
                                                                     : modules::HttpCall::Operation::Custom;
  call.method = request.method;
  call.url = request.url;
  call.headers = request.headers;
  call.body = request.body;
  call.bypassCache = true;
  async::Scheduler& scheduler = scheduler_ ? *scheduler_ : async::defaultScheduler();

  async::Completer<void> finished;
  const std::shared_ptr<modules::HttpReply> reply = access_->send(call, [finished] { finished.tryComplete(); });
  auto timedOut = std::make_shared<bool>(false);
  // The timer holds the reply weakly, so it does not keep it alive. The flag is set before
  // abort(), so whatever the abort sets off already finds it true.
  const async::TimerId timer =
      scheduler.after(request.timeout, [weak = std::weak_ptr<modules::HttpReply>(reply), timedOut] {
        *timedOut = true;
        if (auto r = weak.lock()) r->abort();  // finishes the reply, which ends the wait below
      });
  // Covers a reply that is already finished here. The callback may have completed the wait too,
  // which is why both use tryComplete.
  if (reply->isFinished()) finished.tryComplete();
  auto waiting = finished.future();
  co_await std::move(waiting);
  scheduler.cancel(timer);

  // Must come before the status check: a reply aborted after its 200 arrived would otherwise pass
  // as a response with a cut body, and one aborted earlier as an HttpError.
  if (*timedOut) throw async::TimeoutError(request.timeout);
  const int status = reply->status();
  // Status 0 means that no HTTP answer came. A 404 or 500 goes on as a normal response.
  if (status == 0) throw HttpError(reply->errorString().toStdString());
  HttpResponse response;
  response.status = status;
  response.headers = reply->headers();
  response.body = reply->body();
  co_return response;
}

async::Task<HttpResponse> FakeHttpClient::send(HttpRequest request) {
  // Recorded first, so a test also sees the requests that fail for want of a handler.
  requests.append(request);
  if (!handler) throw HttpError("no answer");
  co_return handler(request);
}

}  // namespace dorv::platform::device
