/*
 * Stores reported events in an SQLite file and trims it on each insert, so that it stays a bounded
 * recent history. record first charges a report without a user to a budget held in memory, then
 * inserts the row and deletes what exceeds the limits of its pool; recent reads the rows back.
 * Both reach the file through db(), which opens it on first use and keeps the connection.
 */
#include "platform/backend/web/security_event_log.h"

#include "platform/backend/accounts/sqlite_file.h"

#include <QDir>

#include "platform/sqlite/database.h"

namespace dorv::platform::backend::web {

SecurityEventLog::SecurityEventLog(const QString& folder, SecurityEventLimits limits)
    : folder_(folder), limits_(limits) {}

// Events are rare: the file is opened (and made) with the first one, not at start-up.
sqlite::Database& SecurityEventLog::db() const {
  if (db_) return *db_;
  QDir().mkpath(folder_);
  std::unique_ptr<sqlite::Database> db = accounts::openSqliteFile(QDir(folder_).filePath("security_events.sqlite"));
  // Runs at each first use, hence IF NOT EXISTS. The conditions of the two partial indexes repeat
  // those of the trimming statements in record, which lets SQLite use them there.
  db->exec(
      "CREATE TABLE IF NOT EXISTS security_events (id INTEGER PRIMARY KEY AUTOINCREMENT, received_ms INTEGER NOT "
      "NULL, uid TEXT NOT NULL, type TEXT NOT NULL, details TEXT NOT NULL);"
      "CREATE INDEX IF NOT EXISTS security_events_anonymous ON security_events(id) WHERE uid = '';"
      "CREATE INDEX IF NOT EXISTS security_events_signed_in ON security_events(id) WHERE uid <> '';"
      "CREATE INDEX IF NOT EXISTS security_events_by_user ON security_events(uid, id)");
  // Kept only once the schema is in place: if an exception leaves this function earlier, the next
  // call starts afresh.
  db_ = std::move(db);
  return *db_;
}

SecurityEventLog::~SecurityEventLog() = default;

bool SecurityEventLog::record(const SecurityEvent& event) {
  const bool anonymous = event.uid.isEmpty();
  if (anonymous) {
    // A clock set back starts a new window too.
    const qint64 now = event.receivedAtMs;
    // With a window of 60000 ms begun at 100000, an event at 159999 still counts in it and one at
    // 160000 begins the next.
    if (now < anonymousWindowStartMs_ || now - anonymousWindowStartMs_ >= limits_.anonymousWindowMs) {
      anonymousWindowStartMs_ = now;
      anonymousInWindow_ = 0;
    }
    // Refused before the file is touched, so a flood costs no disk work.
    if (anonymousInWindow_ >= limits_.anonymousBudget) return false;
    ++anonymousInWindow_;
  }
  sqlite::Database& db = this->db();
  db.run("INSERT INTO security_events(received_ms, uid, type, details) VALUES (?, ?, ?, ?)",
         {event.receivedAtMs, event.uid, event.type, event.details});
  // The log is a recent history, not an archive: each pool keeps its newest events.
  if (anonymous)
    db.run(
        "DELETE FROM security_events WHERE uid = '' AND id <= (SELECT id FROM security_events WHERE uid = ''"
        " ORDER BY id DESC LIMIT 1 OFFSET ?)",
        {qint64(limits_.keptAnonymous)});
  else {
    // OFFSET skips the rows to keep: with 100, the subquery gives the 101st newest id, and that
    // row and older ones go. With fewer rows it gives NULL, the comparison is not true and nothing
    // is deleted.
    db.run(
        "DELETE FROM security_events WHERE uid = ? AND id <= (SELECT id FROM security_events WHERE uid = ?"
        " ORDER BY id DESC LIMIT 1 OFFSET ?)",
        {event.uid, event.uid, qint64(limits_.keptPerUser)});
    // Runs after the account's own trim, so an account at its limit has made room with its own
    // rows first.
    db.run(
        "DELETE FROM security_events WHERE uid <> '' AND id <= (SELECT id FROM security_events WHERE uid <> ''"
        " ORDER BY id DESC LIMIT 1 OFFSET ?)",
        {qint64(limits_.keptSignedIn)});
  }
  return true;
}

QList<SecurityEvent> SecurityEventLog::recent(int limit) const {
  QList<SecurityEvent> out;
  // Ordered by id, the order of insertion, so a clock set back does not shuffle the list.
  sqlite::Statement q =
      db().query("SELECT received_ms, uid, type, details FROM security_events ORDER BY id DESC LIMIT ?", {limit});
  while (q.step()) out.append({q.int64(0), q.text(1), q.text(2), q.text(3)});
  return out;
}

}  // namespace dorv::platform::backend::web
