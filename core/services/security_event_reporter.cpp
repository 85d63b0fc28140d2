/*
 * Turns failed sign-ins into throttled POST requests. recordLoginFailure counts the failure and
 * decides at once, then detaches sendEvent, which settles the endpoint, adds the signed-in user's
 * token when it can get one, and posts. Sending does not reset the count; only recordLoginSuccess
 * does.
 */
#include "core/services/security_event_reporter.h"

#include <utility>

#include "core/data/following_scheduler.h"
#include "platform/async/timeout.h"

namespace dorv::core {

using platform::async::Task;
using platform::functions::FunctionResponse;
using platform::functions::Headers;

SecurityEventReporter& SecurityEventReporter::instance() {
  // Never deleted, so a detached sendEvent can still use the members while the process exits.
  static SecurityEventReporter* reporter =
      new SecurityEventReporter(DataBackend::process(), {}, followingDefaultScheduler());
  return *reporter;
}

SecurityEventReporter::SecurityEventReporter(DataBackend& backend, Post post, platform::async::Scheduler& scheduler)
    : backend_(backend), post_(std::move(post)), scheduler_(scheduler) {
  if (!post_) {
    client_ = std::make_shared<platform::functions::FunctionsClient>();
    // The lambda shares ownership of the client instead of capturing the reporter.
    post_ = [client = client_](QUrl url, QJsonObject body, Headers headers, std::chrono::milliseconds limit) {
      return client->postJson(std::move(url), std::move(body), std::move(headers), limit);
    };
  }
}

const QUrl& SecurityEventReporter::endpoint() {
  if (resolveEndpoint_) {
    // Asked once: a failure leaves no address, and events are then lost as without one.
    const std::function<QUrl()> resolve = std::exchange(resolveEndpoint_, nullptr);
    try {
      endpoint_ = resolve();
    } catch (...) {
      endpoint_ = QUrl();
    }
  }
  return endpoint_;
}

void SecurityEventReporter::recordLoginFailure(const QString& reason, bool highSignal) {
  ++consecutive_;
  // Failures one and two stop here unless highSignal is set, but they still count.
  if (!highSignal && consecutive_ < 3) return;
  const std::chrono::milliseconds now = scheduler_.monotonic();
  // With a third failure at 0 s sent, a fourth at 60 s is only counted, and a fifth at 120 s goes
  // out with consecutive=5.
  if (lastSent_ && now - *lastSent_ < kMinGap) return;
  // Set before the send, so a lost event uses up the gap too.
  lastSent_ = now;
  // Named first: GCC 12 mishandles temporaries passed straight into a coroutine.
  const QString details = QStringLiteral("Auth failure (%1), consecutive=%2").arg(reason).arg(consecutive_);
  platform::async::detach(sendEvent(details));
}

Task<void> SecurityEventReporter::sendEvent(QString details) {
  try {
    const QUrl endpoint = this->endpoint();
    // Without a scheme and host there is nowhere to post, so the event is dropped before a token
    // is requested.
    if (!endpoint.isValid() || endpoint.scheme().isEmpty() || endpoint.host().isEmpty()) co_return;

    std::optional<QString> token;
    const std::shared_ptr<AuthSource> auth = backend_.auth;
    if (auth && auth->currentUser()) {
      try {
        token = co_await auth->idToken();
      } catch (...) {
        // A failed token request does not stop the event; it goes out without the Authorization
        // header.
        token.reset();
      }
    }

    Headers headers;
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    headers.append(qMakePair(QByteArray("X-Dorv-Client"), QByteArray("1")));
    if (token && !token->isEmpty())
      headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer ") + token->toUtf8()));
    QJsonObject body;
    body.insert(QStringLiteral("type"), QStringLiteral("app.login_suspicious"));
    body.insert(QStringLiteral("details"), details);
    // The client has its own limit; this one holds whatever the transport does.
    co_await platform::async::withTimeout(post_(endpoint, body, headers, kPostTimeLimit), kPostTimeLimit, scheduler_);
  } catch (...) {
    // Time-out, network or a refused request: the event is lost, the user is never told.
  }
}

}  // namespace dorv::core
