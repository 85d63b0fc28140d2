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
#include <stdexcept>

class QNetworkAccessManager;

namespace dorv::platform::async {
class Scheduler;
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

// The process's QNetworkAccessManager (created on first use, on the UI thread), with the disk
// cache of network images in the data folder ("image_cache").
QNetworkAccessManager& sharedNetworkAccessManager();

// Requests through a QNetworkAccessManager, timed on the scheduler; they never read or fill the
// manager's disk cache (that is the image loader's).
class NetworkHttpClient final : public HttpClient {
 public:
  explicit NetworkHttpClient(QNetworkAccessManager& manager = sharedNetworkAccessManager());
  NetworkHttpClient(QNetworkAccessManager& manager, async::Scheduler& scheduler);
  async::Task<HttpResponse> send(HttpRequest request) override;

 private:
  QNetworkAccessManager* manager_;
  async::Scheduler* scheduler_;  // null: the default scheduler at the time of the request
};

// Answers through a handler the test gives; records every request.
class FakeHttpClient final : public HttpClient {
 public:
  std::function<HttpResponse(const HttpRequest&)> handler;
  QList<HttpRequest> requests;
  async::Task<HttpResponse> send(HttpRequest request) override;
};

}  // namespace dorv::platform::device
