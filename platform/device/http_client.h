// HTTP requests: GET and POST with headers and a time limit, through the application's one
// QNetworkAccessManager.
//
//   HttpClient& http = ...;
//   HttpResponse r = co_await http.get(url, {{"User-Agent", "..."}}, 45s);
//   if (r.status != 200) throw ...;       // every answered request is a response, 404 included
//   // no answer at all: HttpError; no answer in time: async::TimeoutError
#pragma once

#include "platform/async/task.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

#include <QNetworkAccessManager>

class QAbstractNetworkCache;

namespace dorv::platform::async {
class Scheduler;
}
namespace dorv::platform::modules {
class HttpAccess;
}

namespace dorv::platform::device {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

inline constexpr std::chrono::milliseconds kDefaultHttpTimeout{30000};

struct HttpRequest {
  QByteArray method = "GET";
  QUrl url;
  HttpHeaders headers;
  QByteArray body;
  std::chrono::milliseconds timeout = kDefaultHttpTimeout;
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers;
  QByteArray body;

  // The first header of that name (case-insensitive), else empty.
  QByteArray header(const QByteArray& name) const;
  // The media type of Content-Type, lower case, without parameters ("application/json").
  QString contentType() const;
  // The charset parameter of Content-Type, lower case; empty when none is given.
  QString charset() const;
  // The body decoded by its charset (UTF-8 when none is given or the charset is unknown).
  QString text() const;
};

// The request got no answer: refused connection, unknown host, broken TLS, cut connection.
class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual async::Task<HttpResponse> send(HttpRequest request) = 0;

  async::Task<HttpResponse> get(QUrl url, HttpHeaders headers = {},
                                std::chrono::milliseconds timeout = kDefaultHttpTimeout);
  async::Task<HttpResponse> post(QUrl url, QByteArray body, HttpHeaders headers = {},
                                 std::chrono::milliseconds timeout = kDefaultHttpTimeout);
};

// Where a request for a URL is sent. The program maps its own download URLs, which name the web
// server of the run that made them, to the server of this run; callers (and the image disk cache)
// keep the URL as it was stored.
using AddressResolver = std::function<QUrl(const QUrl&)>;

// A network access manager that sends each request to the address its resolver gives. Without a
// resolver, and for a request whose resolver throws, the URL's own address is used. (The program
// makes its one in the network module; the tests link it directly.)
class ResolvingNetworkAccessManager final : public QNetworkAccessManager {
 public:
  using QNetworkAccessManager::QNetworkAccessManager;
  void setResolver(AddressResolver resolver) { resolver_ = std::move(resolver); }

 protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override;

 private:
  AddressResolver resolver_;
};

// The process's network access manager (created on first use, on the UI thread, in the network
// module, which that use loads), with the disk cache of network images in the data folder
// ("image_cache"); its resolver is the one below. Throws HttpError without the module.
QNetworkAccessManager& sharedNetworkAccessManager();
// The shared manager's disk cache (the same first use).
QAbstractNetworkCache* sharedNetworkCache();
// The resolver of the shared manager (also of one made later); empty: none.
void setSharedAddressResolver(AddressResolver resolver);

// Requests through a QNetworkAccessManager, timed on the scheduler; they never read or fill the
// manager's disk cache (that is the image loader's). The manager is used from the first request
// on, through the network module: a client made at start-up loads nothing. Without the module a
// request fails with HttpError.
class NetworkHttpClient final : public HttpClient {
 public:
  // Through the shared manager.
  NetworkHttpClient();
  explicit NetworkHttpClient(QNetworkAccessManager& manager);
  NetworkHttpClient(QNetworkAccessManager& manager, async::Scheduler& scheduler);
  ~NetworkHttpClient() override;
  async::Task<HttpResponse> send(HttpRequest request) override;

 private:
  QObject* manager_ = nullptr;             // null: the shared one
  async::Scheduler* scheduler_ = nullptr;  // null: the default scheduler at the time of the request
  std::unique_ptr<modules::HttpAccess> access_;
};

// Answers through a handler the test gives; records every request.
class FakeHttpClient final : public HttpClient {
 public:
  std::function<HttpResponse(const HttpRequest&)> handler;
  QList<HttpRequest> requests;
  async::Task<HttpResponse> send(HttpRequest request) override;
};

}  // namespace dorv::platform::device
