#include "platform/functions/functions_client.h"

#include "platform/async/scheduler.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace dorv::platform::functions {

FunctionsClient::FunctionsClient() : network_(std::make_unique<QNetworkAccessManager>()) {}
FunctionsClient::~FunctionsClient() = default;

async::Task<FunctionResponse> FunctionsClient::postJson(QUrl endpoint, QJsonObject body, Headers headers,
                                                        std::chrono::milliseconds timeLimit) {
  if (!endpoint.isValid() || endpoint.host().isEmpty() ||
      (endpoint.scheme() != QLatin1String("https") && endpoint.scheme() != QLatin1String("http")))
    throw FunctionsException(QStringLiteral("invalid-argument"), QStringLiteral("The endpoint is not a web address."));
  QNetworkRequest request(endpoint);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  QPointer<QNetworkReply> reply = network_->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
  // The reply belongs to this call: it is deleted when the call ends, however it ends.
  const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply.data(), [](QNetworkReply* r) {
    r->abort();
    r->deleteLater();
  });
  // The time limit is a scheduler timer that aborts the reply; the reply's end resumes this call
  // directly (withTimeout() goes through a completer whose future() GCC 12 miscompiles: it
  // destroys the temporaries of "co_return co_await T{...}" twice).
  bool timedOut = false;
  async::Scheduler& scheduler = async::defaultScheduler();
  const async::TimerId timer = scheduler.after(timeLimit, [reply, &timedOut] {
    timedOut = true;
    if (reply) reply->abort();
  });
  if (!reply->isFinished()) co_await qCoro(reply.data()).waitForFinished(std::chrono::milliseconds(-1));
  scheduler.cancel(timer);
  if (timedOut)
    throw FunctionsException(QStringLiteral("deadline-exceeded"),
                             QStringLiteral("The function did not answer in time."));
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) throw FunctionsException(QStringLiteral("unavailable"), reply->errorString());
  co_return FunctionResponse{status.toInt(), reply->readAll()};
}

}  // namespace dorv::platform::functions
