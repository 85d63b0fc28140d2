#include "platform/functions/functions_client.h"

#include "platform/async/completer.h"
#include "platform/async/scheduler.h"
#include "platform/modules/network.h"

#include <QJsonDocument>

namespace dorv::platform::functions {

FunctionsClient::FunctionsClient() = default;
FunctionsClient::~FunctionsClient() = default;

async::Task<FunctionResponse> FunctionsClient::postJson(QUrl endpoint, QJsonObject body, Headers headers,
                                                        std::chrono::milliseconds timeLimit) {
  if (!endpoint.isValid() || endpoint.host().isEmpty() ||
      (endpoint.scheme() != QLatin1String("https") && endpoint.scheme() != QLatin1String("http")))
    throw FunctionsException(QStringLiteral("invalid-argument"), QStringLiteral("The endpoint is not a web address."));
  if (!network_) network_ = modules::newHttpAccess();
  if (!network_) throw FunctionsException(QStringLiteral("unavailable"), modules::networkModuleError());
  modules::HttpCall call;
  call.operation = modules::HttpCall::Operation::Post;
  call.method = "POST";
  call.url = endpoint;
  call.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
  for (const auto& [name, value] : headers) call.headers.append({name, value});
  call.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
  call.redirects = modules::HttpCall::Redirects::NoLessSafe;
  async::Completer<void> finished;
  // The reply belongs to this call: it ends when the call ends, however it ends.
  const std::shared_ptr<modules::HttpReply> reply = network_->send(call, [finished] { finished.tryComplete(); });
  // The time limit is a scheduler timer that aborts the reply; the reply's end resumes this call
  // through a completer held by name (withTimeout() goes through a completer whose future() GCC 12
  // miscompiles: it destroys the temporaries of "co_return co_await T{...}" twice).
  auto timedOut = std::make_shared<bool>(false);
  async::Scheduler& scheduler = async::defaultScheduler();
  const async::TimerId timer = scheduler.after(timeLimit, [weak = std::weak_ptr<modules::HttpReply>(reply), timedOut] {
    *timedOut = true;
    if (auto r = weak.lock()) r->abort();
  });
  if (reply->isFinished()) finished.tryComplete();
  auto waiting = finished.future();
  co_await std::move(waiting);
  scheduler.cancel(timer);
  if (*timedOut)
    throw FunctionsException(QStringLiteral("deadline-exceeded"),
                             QStringLiteral("The function did not answer in time."));
  const int status = reply->status();
  if (status == 0) throw FunctionsException(QStringLiteral("unavailable"), reply->errorString());
  co_return FunctionResponse{status, reply->body()};
}

}  // namespace dorv::platform::functions
