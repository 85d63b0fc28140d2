#include "platform/backend/web/security_event_log.h"

#include "platform/backend/accounts/sqlite_file.h"

#include <QDir>

namespace dorv::platform::backend::web {


SecurityEventLog::SecurityEventLog(const QString& folder) {
  QDir().mkpath(folder);
  db_ = accounts::openSqliteFile(QDir(folder).filePath("security_events.sqlite"));
  db_->exec(
      "CREATE TABLE IF NOT EXISTS security_events (id INTEGER PRIMARY KEY AUTOINCREMENT, received_ms INTEGER NOT "
      "NULL, uid TEXT NOT NULL, type TEXT NOT NULL, details TEXT NOT NULL)");
}

SecurityEventLog::~SecurityEventLog() = default;

void SecurityEventLog::record(const SecurityEvent& event) {
  db_->run("INSERT INTO security_events(received_ms, uid, type, details) VALUES (?, ?, ?, ?)",
           {event.receivedAtMs, event.uid, event.type, event.details});
  // The log is a recent history, not an archive: it keeps the newest 10000 events.
  db_->run("DELETE FROM security_events WHERE id <= (SELECT MAX(id) FROM security_events) - 10000", {});
}

QList<SecurityEvent> SecurityEventLog::recent(int limit) const {
  QList<SecurityEvent> out;
  sqlite::Statement q = db_->query("SELECT received_ms, uid, type, details FROM security_events ORDER BY id DESC LIMIT ?", {limit});
  while (q.step()) out.append({q.int64(0), q.text(1), q.text(2), q.text(3)});
  return out;
}

}  // namespace dorv::platform::backend::web
