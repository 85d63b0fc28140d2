#include "core/services/rate_limits.h"

#include <QDateTime>
#include <QHash>

#include "platform/async/scheduler.h"

#include "platform/docdb/client/database.h"

namespace dorv::core {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// Last performances in this run, on the application's clock; kept across user switches.
QHash<int, QDateTime>& lastUses() {
  static QHash<int, QDateTime> uses;
  return uses;
}

}  // namespace

milliseconds minInterval(RateLimitedAction action) {
  switch (action) {
    case RateLimitedAction::comment: return 5s;
    case RateLimitedAction::route: return 10s;
    case RateLimitedAction::wall: return 60s;
    case RateLimitedAction::report: return 30s;
    case RateLimitedAction::invite: return 30s;
    case RateLimitedAction::contactClick: return 2s;
    case RateLimitedAction::feedback: return 60s;
  }
  return 0s;
}

QString rateLimitedActionName(RateLimitedAction action) {
  switch (action) {
    case RateLimitedAction::comment: return QStringLiteral("comment");
    case RateLimitedAction::route: return QStringLiteral("route");
    case RateLimitedAction::wall: return QStringLiteral("wall");
    case RateLimitedAction::report: return QStringLiteral("report");
    case RateLimitedAction::invite: return QStringLiteral("invite");
    case RateLimitedAction::contactClick: return QStringLiteral("contactClick");
    case RateLimitedAction::feedback: return QStringLiteral("feedback");
  }
  return {};
}

milliseconds RateLimits::remaining(RateLimitedAction action) {
  const auto it = lastUses().constFind(static_cast<int>(action));
  if (it == lastUses().constEnd()) return 0ms;
  const milliseconds elapsed(it.value().msecsTo(platform::async::defaultScheduler().now()));
  const milliseconds interval = minInterval(action);
  // A clock set back makes the elapsed time negative; the wait still never exceeds one interval.
  if (elapsed < 0ms) return interval;
  return std::max(interval - elapsed, 0ms);
}

void RateLimits::markPerformed(RateLimitedAction action) {
  lastUses().insert(static_cast<int>(action), platform::async::defaultScheduler().now());
}

platform::docdb::Write RateLimits::stampWrite(const QString& uid, RateLimitedAction action) {
  return platform::docdb::Write::setMerge(QStringLiteral("rateLimits/") + uid,
                                          {{rateLimitedActionName(action), platform::docdb::Value::serverTimestamp()}});
}

void RateLimits::stamp(platform::docdb::WriteBatch& batch, const platform::docdb::Database& db, const QString& uid,
                       RateLimitedAction action) {
  batch.set(db.doc(QStringLiteral("rateLimits/") + uid),
            {{rateLimitedActionName(action), platform::docdb::Value::serverTimestamp()}},
            platform::docdb::SetOptions::mergeAll());
}

void RateLimits::resetForTest() { lastUses().clear(); }

}  // namespace dorv::core
