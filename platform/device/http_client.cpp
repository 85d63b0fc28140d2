#include "platform/device/http_client.h"

#include "platform/async/errors.h"
#include "platform/async/scheduler.h"
#include "platform/async/completer.h"
#include "platform/device/directories.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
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

QPointer<ResolvingNetworkAccessManager>& sharedManager() {
  static QPointer<ResolvingNetworkAccessManager> manager;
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
    const qsizetype eq = parts[i].indexOf('=');
    if (eq < 0 || parts[i].left(eq).trimmed().toLower() != "charset") continue;
    QByteArray value = parts[i].mid(eq + 1).trimmed();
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

QNetworkAccessManager& sharedNetworkAccessManager() {
  QPointer<ResolvingNetworkAccessManager>& manager = sharedManager();
  if (!manager) {
    manager = new ResolvingNetworkAccessManager(QCoreApplication::instance());
    manager->setResolver(pendingResolver());
    auto* cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(dataDirectory() + QStringLiteral("/image_cache"));
    cache->setMaximumCacheSize(256LL * 1024 * 1024);
    manager->setCache(cache);
  }
  return *manager;
}

void setSharedAddressResolver(AddressResolver resolver) {
  pendingResolver() = resolver;
  if (auto& manager = sharedManager()) manager->setResolver(std::move(resolver));
}

QNetworkReply* ResolvingNetworkAccessManager::createRequest(Operation op, const QNetworkRequest& request,
                                                            QIODevice* data) {
  if (!resolver_) return QNetworkAccessManager::createRequest(op, request, data);
  QUrl target = request.url();
  try {
    target = resolver_(request.url());
  } catch (...) {
    // The address as it is named: that request may fail, the others go on.
    target = request.url();
  }
  if (target == request.url()) return QNetworkAccessManager::createRequest(op, request, data);
  QNetworkRequest resolved(request);
  resolved.setUrl(target);
  return QNetworkAccessManager::createRequest(op, resolved, data);
}

NetworkHttpClient::NetworkHttpClient(QNetworkAccessManager& manager) : manager_(&manager), scheduler_(nullptr) {}

NetworkHttpClient::NetworkHttpClient(QNetworkAccessManager& manager, async::Scheduler& scheduler)
    : manager_(&manager), scheduler_(&scheduler) {}

async::Task<HttpResponse> NetworkHttpClient::send(HttpRequest request) {
  QNetworkRequest r(request.url);
  for (const auto& [name, value] : request.headers) r.setRawHeader(name, value);
  r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  r.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  QNetworkReply* reply = request.body.isEmpty() && request.method == "GET"
                             ? manager_->get(r)
                             : manager_->sendCustomRequest(r, request.method, request.body);
  async::Scheduler& scheduler = scheduler_ ? *scheduler_ : async::defaultScheduler();

  async::Completer<void> finished;
  QObject::connect(reply, &QNetworkReply::finished, reply, [finished] { finished.tryComplete(); });
  auto timedOut = std::make_shared<bool>(false);
  const async::TimerId timer = scheduler.after(request.timeout, [reply = QPointer<QNetworkReply>(reply), timedOut] {
    *timedOut = true;
    if (reply) reply->abort();  // finishes the reply, which ends the wait below
  });
  if (reply->isFinished()) finished.tryComplete();
  auto waiting = finished.future();
  co_await std::move(waiting);
  scheduler.cancel(timer);
  reply->deleteLater();

  if (*timedOut) throw async::TimeoutError(request.timeout);
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) throw HttpError(reply->errorString().toStdString());
  HttpResponse response;
  response.status = status.toInt();
  for (const auto& pair : reply->rawHeaderPairs()) response.headers.append({pair.first, pair.second});
  response.body = reply->readAll();
  co_return response;
}

async::Task<HttpResponse> FakeHttpClient::send(HttpRequest request) {
  requests.append(request);
  if (!handler) throw HttpError("no answer");
  co_return handler(request);
}

}  // namespace dorv::platform::device
