// The embedded counterpart of the "recordSecurityEvent" function: keeps the reported events in
// `folder`/security_events.sqlite for whoever looks after the installation.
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

class SecurityEventLog {
 public:
  explicit SecurityEventLog(const QString& folder);
  ~SecurityEventLog();
  void record(const SecurityEvent& event);
  // The newest first, at most `limit`.
  QList<SecurityEvent> recent(int limit) const;

 private:
  std::unique_ptr<sqlite::Database> db_;
};

}  // namespace dorv::platform::backend::web
