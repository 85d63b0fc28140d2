// The HTTPS functions client: POST a JSON body with headers to an endpoint, with a time limit,
// and get the status and body back. Endpoints are build settings (see endpoints.h).
//
//   FunctionsClient functions;
//   FunctionResponse r = co_await functions.postJson(url, body, {{"X-Dorv-Client", "1"}}, 5s);
#pragma once

#include "platform/async/task.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace dorv::platform::modules {
class HttpAccess;
}

namespace dorv::platform::functions {

struct FunctionResponse {
  int status = 0;
  QByteArray body;
};

// "deadline-exceeded" (the time limit ran out), "unavailable" (no connection, refused,
// unreachable), "invalid-argument" (an endpoint that is not an http(s) URL with a host).
class FunctionsException : public std::runtime_error {
 public:
  FunctionsException(QString code, const QString& message)
      : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()), code_(std::move(code)) {}
  const QString& code() const { return code_; }

 private:
  QString code_;
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

class FunctionsClient {
 public:
  FunctionsClient();
  ~FunctionsClient();

  // Any HTTP status is a response (the caller decides what a 4xx means); only transport failures
  // and the time limit, measured on the default scheduler, throw.
  async::Task<FunctionResponse> postJson(QUrl endpoint, QJsonObject body, Headers headers,
                                         std::chrono::milliseconds timeLimit);

 private:
  // The network module's access, made with the first request.
  std::unique_ptr<modules::HttpAccess> network_;
};

}  // namespace dorv::platform::functions
