/*
 * Stores blocks and reports in the document database and streams both directions of blocking.
 * Blocking and unblocking start the index write first without waiting for it, then await the
 * private document, whose outcome is the caller's result. Those awaited writes, the report and
 * both streams are handed to ChaosMonkey's guards as callables. The documents built here have to
 * keep the field names and field counts that the access rules test, or the backend refuses them.
 */
#include "features/moderation/data/moderation_repository.h"

#include "core/network/chaos_monkey.h"
#include "core/services/rate_limits.h"
#include "platform/docdb/client/database.h"

namespace dorv::moderation {

using platform::async::Sink;
using platform::async::Stream;
using platform::async::Task;
using platform::docdb::Map;
using platform::docdb::Value;

QString reportTargetName(ReportTarget target) {
  // The switch has no default, so a compiler can warn when a target is added. These names are also
  // the set that the report rule accepts, and a new one is needed in both places. The empty string
  // is reached only by a value outside the enum.
  switch (target) {
    case ReportTarget::route:
      return QStringLiteral("route");
    case ReportTarget::comment:
      return QStringLiteral("comment");
    case ReportTarget::user:
      return QStringLiteral("user");
    case ReportTarget::wall:
      return QStringLiteral("wall");
    case ReportTarget::invite:
      return QStringLiteral("invite");
  }
  return QString();
}

platform::docdb::CollectionReference ModerationRepository::blocks(const QString& uid) const {
  return db_.collection(QStringLiteral("users/") + uid + QStringLiteral("/blocks"));
}

platform::docdb::DocumentReference ModerationRepository::index(const QString& me, const QString& other) const {
  // The blocked user comes first, as the access rule demands: u1 blocking u2 gives
  // blockIndex/u2__u1.
  return db_.doc(QStringLiteral("blockIndex/") + other + QStringLiteral("__") + me);
}

namespace {
// Best effort: the blocked side's index may be refused or fail without touching the block itself.
Task<void> ignoreFailure(Task<void> write) {
  // The await rethrows a failed write inside this try, where it ends; the detached task therefore
  // finishes normally.
  try {
    co_await write;
  } catch (...) {
  }
}
// A blocker stored as another type than text, in its text form.
QString textOf(const Value& v) {
  switch (v.type()) {
    case platform::docdb::ValueType::String:
      return v.toString();
    case platform::docdb::ValueType::Integer:
      return QString::number(v.toInt());
    case platform::docdb::ValueType::Double:
      return QString::number(v.toDouble());
    case platform::docdb::ValueType::Boolean:
      return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Other types give an empty text, which watchBlockedBy() drops.
    default:
      return QString();
  }
}
}  // namespace

// The ids are taken by value because a coroutine can outlive the arguments of its caller.
Task<void> ModerationRepository::block(QString me, QString other) {
  const Map indexData{{QStringLiteral("blocker"), me},
                      {QStringLiteral("blocked"), other},
                      {QStringLiteral("createdAt"), Value::serverTimestamp()}};
  Task<void> indexWrite = index(me, other).set(indexData);
  platform::async::detach(ignoreFailure(std::move(indexWrite)));
  // The blocked user's id is the document's name, so the time is the only field, and the rule
  // admits no second one.
  const Map blockData{{QStringLiteral("createdAt"), Value::serverTimestamp()}};
  const platform::docdb::DocumentReference ref = blocks(me).doc(other);
  // The callable holds copies, so it does not depend on this function's locals when the guard runs
  // it.
  std::function<Task<void>()> call = [ref, blockData] { return ref.set(blockData); };
  Task<void> write = core::ChaosMonkey::instance().guardFuture<void>(std::move(call));
  co_await write;
}

Task<void> ModerationRepository::unblock(QString me, QString other) {
  // Both documents are removed in the order in which block() writes them.
  Task<void> indexDelete = index(me, other).remove();
  platform::async::detach(ignoreFailure(std::move(indexDelete)));
  const platform::docdb::DocumentReference ref = blocks(me).doc(other);
  std::function<Task<void>()> call = [ref] { return ref.remove(); };
  Task<void> write = core::ChaosMonkey::instance().guardFuture<void>(std::move(call));
  co_await write;
}

Stream<QStringList> ModerationRepository::watchBlocked(const QString& uid) const {
  const platform::docdb::CollectionReference collection = blocks(uid);
  return core::ChaosMonkey::instance().guardStream<QStringList>([collection] {
    return collection.snapshots().map([](const platform::docdb::QuerySnapshot& snapshot) {
      QStringList ids;
      // The document names are the blocked uids, so no field has to be read.
      for (const auto& doc : snapshot.docs()) ids.append(doc.id());
      return ids;
    });
  });
}

Stream<QStringList> ModerationRepository::watchBlockedBy(const QString& uid) const {
  const platform::docdb::QueryReference query =
      db_.collection(QStringLiteral("blockIndex")).where(QStringLiteral("blocked"), QStringLiteral("=="), Value(uid));
  return core::ChaosMonkey::instance().guardStream<QStringList>([query] {
    return query.snapshots().map([](const platform::docdb::QuerySnapshot& snapshot) {
      QStringList blockers;
      for (const auto& doc : snapshot.docs()) {
        const std::optional<Value> blocker = doc.get(QStringLiteral("blocker"));
        // A missing and a null blocker are skipped before the conversion to text.
        if (!blocker || blocker->type() == platform::docdb::ValueType::Null) continue;
        const QString text = textOf(*blocker);
        // The first occurrence wins, so the delivered order is kept without repeats: blockers u1,
        // 7, u1 become "u1", "7".
        if (!text.isEmpty() && !blockers.contains(text)) blockers.append(text);
      }
      return blockers;
    });
  });
}

QString ModerationRepository::storedReason(const QString& reason) {
  // Trimming comes before the cut, so outer spaces use up none of the limit: 10 spaces followed by
  // 500 characters are stored with all 500.
  const QString trimmed = reason.trimmed();
  return trimmed.size() > kReasonLimit ? trimmed.left(kReasonLimit) : trimmed;
}

Task<void> ModerationRepository::report(QString reason, QString reporterUid, ReportTarget target, QString path) {
  // These are the five fields the report rule counts; one more or one fewer and the whole batch is
  // refused.
  const Map data{{QStringLiteral("reporterUid"), reporterUid},
                 {QStringLiteral("targetType"), reportTargetName(target)},
                 {QStringLiteral("targetPath"), path},
                 {QStringLiteral("reason"), storedReason(reason)},
                 {QStringLiteral("createdAt"), Value::serverTimestamp()}};
  platform::docdb::WriteBatch batch = db_.batch();
  batch.set(db_.collection(QStringLiteral("reports")).doc(), data);
  core::RateLimits::stamp(batch, db_, reporterUid, core::RateLimitedAction::report);
  // Captured values are const in a lambda unless it is mutable, and commit() is called on the
  // captured batch.
  std::function<Task<void>()> call = [batch]() mutable { return batch.commit(); };
  Task<void> commit = core::ChaosMonkey::instance().guardFuture<void>(std::move(call));
  co_await commit;
  // A failed commit throws at the await above, so only a stored report counts towards the local
  // rate limit that the report sheet consults.
  core::RateLimits::markPerformed(core::RateLimitedAction::report);
}

}  // namespace dorv::moderation
