// The embedded counterpart of the "recordSecurityEvent" function: keeps the reported events in
// `folder`/security_events.sqlite for whoever looks after the installation.
//
// The file is opened when the first event is recorded or read; a file that cannot be opened fails
// that call.
//
// Anybody on the machine can report an event without signing in, so those reports cannot be
// allowed to wash out the rest: they have a budget per time window (by the events' receiving
// time, which comes from the backend's clock) and a pool of their own, apart from the events of
// signed-in users. Each pool keeps its newest events, and each signed-in account its newest
// keptPerUser of them: one account's flood of reports never pushes out everyone else's.
#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace dorv::platform::sqlite {
class Database;
}  // namespace dorv::platform::sqlite

namespace dorv::platform::backend::web {

struct SecurityEvent {
  qint64 receivedAtMs = 0;
  QString uid;  // empty when the report came without a valid ID token
  QString type;
  QString details;
};

struct SecurityEventLimits {
  int anonymousBudget = 20;  // events without a user kept per window
  qint64 anonymousWindowMs = 60 * 1000;
  int keptSignedIn = 10000;
  int keptAnonymous = 1000;
  int keptPerUser = 100;
};

class SecurityEventLog {
 public:
  explicit SecurityEventLog(const QString& folder, SecurityEventLimits limits = {});
  ~SecurityEventLog();
  // False when the event was not kept: it came without a user once the window's budget was spent.
  bool record(const SecurityEvent& event);
  // The newest first, at most `limit`.
  QList<SecurityEvent> recent(int limit) const;

 private:
  sqlite::Database& db() const;

  QString folder_;
  mutable std::unique_ptr<sqlite::Database> db_;
  SecurityEventLimits limits_;
  qint64 anonymousWindowStartMs_ = 0;
  int anonymousInWindow_ = 0;
};

}  // namespace dorv::platform::backend::web
