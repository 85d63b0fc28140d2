/*
 * Sends one HTTP request through Qt's network classes and runs the event loop until the reply
 * finishes, so a server on the calling thread can answer meanwhile.
 */
#include "tests/platform/backend/web/http_test_client.h"

#include "tests/platform/async/capture.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace dorv::platform::backend::web::test {

QByteArray HttpResult::header(const QByteArray& name) const {
  for (const auto& [k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  // A missing header and one with an empty value both read as empty.
  return {};
}

HttpResult httpRequest(const QByteArray& method, const QUrl& url, const QByteArray& body,
                       const QList<QPair<QByteArray, QByteArray>>& headers) {
  QNetworkAccessManager network;
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  for (const auto& [k, v] : headers) request.setRawHeader(k, v);
  // Qt reads the body from this buffer while the request runs, so it has to outlive the reply.
  QBuffer buffer;
  buffer.setData(body);
  buffer.open(QIODevice::ReadOnly);
  // A custom "HEAD" would wait for the body that its Content-Length announces.
  QNetworkReply* reply = method == "HEAD" ? network.head(request) : network.sendCustomRequest(request, method, &buffer);
  HttpResult result;
  const bool done = async::test::processEventsUntil([reply] { return reply->isFinished(); }, 10000);
  // After ten seconds the caller gets the untouched result: finished false, status 0.
  if (!done) {
    reply->abort();
    delete reply;
    return result;
  }
  result.finished = true;
  // A failed connection also finishes, but has no status attribute and so gives 0.
  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  result.body = reply->readAll();
  for (const auto& pair : reply->rawHeaderPairs()) result.headers.append(pair);
  delete reply;
  return result;
}

}  // namespace dorv::platform::backend::web::test
