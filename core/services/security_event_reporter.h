// Tells the backend's security-event recorder about suspicious sign-in failures on this device:
// a third failure in a row, or one failure of a kind that points to abuse; at most one event per
// 120 seconds. Nothing is retried or shown: a lost event is simply lost.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

#include "core/data/data_backend.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"
#include "platform/functions/functions_client.h"

namespace dorv::core {

class SecurityEventReporter {
 public:
  static constexpr std::chrono::milliseconds kMinGap{120000};
  static constexpr std::chrono::milliseconds kPostTimeLimit{5000};

  // Sends one POST; the answer is not read.
  using Post = std::function<platform::async::Task<platform::functions::FunctionResponse>(
      QUrl, QJsonObject, platform::functions::Headers, std::chrono::milliseconds)>;

  static SecurityEventReporter& instance();
  // `post` defaults to a functions client made with the reporter.
  SecurityEventReporter(DataBackend& backend, Post post = {},
                        platform::async::Scheduler& scheduler = platform::async::defaultScheduler());

  // The recorder's address: the backend's functions host followed by "/recordSecurityEvent".
  void setEndpoint(const QUrl& endpoint) {
    endpoint_ = endpoint;
    resolveEndpoint_ = nullptr;
  }
  // The same, asked for when the first event is sent (the recorder's server need not listen
  // before then).
  void setEndpoint(std::function<QUrl()> resolve) { resolveEndpoint_ = std::move(resolve); }
  const QUrl& endpoint();

  // Counts a failed sign-in (reason: the failure's type name) and sends
  // "Auth failure (<reason>), consecutive=<count>" when the rules allow. Returns at once.
  void recordLoginFailure(const QString& reason, bool highSignal = false);
  void recordLoginSuccess() { consecutive_ = 0; }
  // One request; never raises.
  platform::async::Task<void> sendEvent(QString details);

  int consecutiveFailures() const { return consecutive_; }

 private:
  DataBackend& backend_;
  Post post_;
  platform::async::Scheduler& scheduler_;
  std::shared_ptr<platform::functions::FunctionsClient> client_;
  QUrl endpoint_;
  std::function<QUrl()> resolveEndpoint_;
  int consecutive_ = 0;
  std::optional<std::chrono::milliseconds> lastSent_;
};

}  // namespace dorv::core
