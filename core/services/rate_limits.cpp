#include "core/services/rate_limits.h"

#include <QDateTime>
#include <QHash>

#include <optional>

#include "platform/async/scheduler.h"

#include "platform/docdb/client/database.h"

namespace dorv::core {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// One action's last performance in this run, on the application's clock; kept across user switches.
struct LastUse {
  QDateTime at;
  // When the clock was first seen behind `at` (it was set back after the action): the wait then
  // counts from this moment instead, so that it ends one interval later at the most.
  std::optional<QDateTime> clockBehindSince;
};

QHash<int, LastUse>& lastUses() {
  static QHash<int, LastUse> uses;
  return uses;
}

}  // namespace

milliseconds minInterval(RateLimitedAction action) {
  switch (action) {
    case RateLimitedAction::comment:
      return 5s;
    case RateLimitedAction::route:
      return 10s;
    case RateLimitedAction::wall:
      return 60s;
    case RateLimitedAction::report:
      return 30s;
    case RateLimitedAction::invite:
      return 30s;
    case RateLimitedAction::contactClick:
      return 2s;
    case RateLimitedAction::feedback:
      return 60s;
  }
  return 0s;
}

QString rateLimitedActionName(RateLimitedAction action) {
  switch (action) {
    case RateLimitedAction::comment:
      return QStringLiteral("comment");
    case RateLimitedAction::route:
      return QStringLiteral("route");
    case RateLimitedAction::wall:
      return QStringLiteral("wall");
    case RateLimitedAction::report:
      return QStringLiteral("report");
    case RateLimitedAction::invite:
      return QStringLiteral("invite");
    case RateLimitedAction::contactClick:
      return QStringLiteral("contactClick");
    case RateLimitedAction::feedback:
      return QStringLiteral("feedback");
  }
  return {};
}

milliseconds RateLimits::remaining(RateLimitedAction action) {
  const auto it = lastUses().find(static_cast<int>(action));
  if (it == lastUses().end()) return 0ms;
  LastUse& use = it.value();
  const QDateTime now = platform::async::defaultScheduler().now();
  const milliseconds interval = minInterval(action);
  if (now >= use.at) {
    use.clockBehindSince.reset();
    return std::max(interval - milliseconds(use.at.msecsTo(now)), 0ms);
  }
  // The clock was set back after the action: the time since it cannot be known, and waiting for
  // the clock to catch up could take hours. Count one interval from when this was first noticed
  // (again from now when the clock went back further still).
  if (!use.clockBehindSince || now < *use.clockBehindSince) use.clockBehindSince = now;
  return std::max(interval - milliseconds(use.clockBehindSince->msecsTo(now)), 0ms);
}

void RateLimits::markPerformed(RateLimitedAction action) {
  lastUses().insert(static_cast<int>(action), LastUse{platform::async::defaultScheduler().now(), std::nullopt});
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
