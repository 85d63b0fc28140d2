// Blocks and reports. A block is stored twice: privately under the blocker
// (`users/{blocker}/blocks/{blocked}`) and in the index `blockIndex/{blocked}__{blocker}`, through
// which the blocked user learns who blocked them without reading anyone's private list. A report
// is one new document of `reports`, written with its rate-limit stamp in one batch.
#pragma once

#include <QString>
#include <QStringList>

#include "core/widgets/content_menu_button.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

namespace dorv::platform::docdb {
class Database;
class CollectionReference;
class DocumentReference;
}  // namespace dorv::platform::docdb

namespace dorv::moderation {

using core::ReportTarget;

// The stored name of a target ("route", "comment", "user", "wall", "invite").
QString reportTargetName(ReportTarget target);

class ModerationRepository {
 public:
  static constexpr int kReasonLimit = 500;

  explicit ModerationRepository(platform::docdb::Database& db) : db_(db) {}

  // Completes when the private block document is written; the index write is not awaited and
  // its failure is ignored.
  platform::async::Task<void> block(QString me, QString other);
  platform::async::Task<void> unblock(QString me, QString other);
  // The ids of `users/{uid}/blocks`, in the order delivered.
  platform::async::Stream<QStringList> watchBlocked(const QString& uid) const;
  // The `blocker` of every index document whose `blocked` is the uid; empty values left out.
  platform::async::Stream<QStringList> watchBlockedBy(const QString& uid) const;

  // Completes when the batch of the report and its rate-limit stamp is committed.
  platform::async::Task<void> report(QString reason, QString reporterUid, ReportTarget target, QString path);
  // The reason as stored: trimmed and cut to its first 500 characters.
  static QString storedReason(const QString& reason);

 private:
  platform::docdb::CollectionReference blocks(const QString& uid) const;
  platform::docdb::DocumentReference index(const QString& me, const QString& other) const;
  platform::docdb::Database& db_;
};

}  // namespace dorv::moderation
