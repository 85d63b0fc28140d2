#include "platform/backend/store/store_commit.h"

#include <QHash>
#include <QSet>

#include "platform/backend/store/collection_tables.h"
#include "platform/docdb/error.h"
#include "platform/docdb/value_codec.h"

namespace dorv::platform::backend {

using namespace docdb;

AppliedBatch commitBatch(SqlEngine& db, CollectionTables& tables, const AccessRules& rules, const Caller& caller,
                         const QList<Write>& writes, Timestamp commitTime,
                         const std::function<void(const AppliedBatch&)>& alsoWrite, bool nested,
                         const std::function<Timestamp()>& settleTime) {
  SqlTransaction transaction(db, nested ? QStringLiteral("nested_batch") : QString());
  QList<QString> createdTables;
  AppliedBatch applied;
  CommitResult& result = applied.result;
  try {
    if (!nested && settleTime) commitTime = settleTime();
    result.commitTime = commitTime;

    QHash<QString, std::optional<StoredDocument>> before;  // as the batch found them
    QHash<QString, std::optional<Document>> after;
    QList<QString> touched;  // written (not only verified), in first-write order
    QSet<QString> touchedSet;
    before.reserve(writes.size());
    after.reserve(writes.size());
    touched.reserve(writes.size());
    touchedSet.reserve(writes.size());
    // A batch of a few writes reads its documents one by one as it goes.
    if (writes.size() >= 8) tables.loadMany(writes, before);
    auto current = [&](const QString& path) -> std::optional<Document> {
      auto a = after.constFind(path);
      if (a != after.constEnd()) return a.value();
      if (!before.contains(path)) before.insert(path, tables.load(path));
      const auto& b = before[path];
      return b ? std::optional<Document>(b->document) : std::nullopt;
    };

    for (const Write& w : writes) {
      std::optional<Document> cur = current(w.path);
      const Precondition& p = w.precondition;
      if (p.exists && *p.exists && !cur)
        throwError(ErrorCode::NotFound, QStringLiteral("No document to update: \"%1\"").arg(w.path));
      if (p.exists && !*p.exists && cur)
        throwError(ErrorCode::AlreadyExists, QStringLiteral("Document already exists: \"%1\"").arg(w.path));
      if (p.updateTime && (!cur || cur->updateTime != *p.updateTime))
        throwError(ErrorCode::FailedPrecondition,
                   QStringLiteral("Document \"%1\" changed since it was read").arg(w.path));
      result.updateTimes << commitTime;
      if (w.kind == WriteKind::Verify) continue;
      std::optional<Map> fields = applyWrite(w, cur ? std::optional<Map>(cur->data) : std::nullopt, commitTime);
      std::optional<Document> next;
      if (fields) {
        validateDocumentFields(w.path, *fields);
        next = Document{w.path, std::move(*fields), cur ? cur->createTime : commitTime, commitTime};
      }
      after.insert(w.path, std::move(next));
      if (!touchedSet.contains(w.path)) {
        touchedSet.insert(w.path);
        touched << w.path;
      }
    }

    auto beforeOf = [&](const QString& path) -> std::optional<Document> {
      if (!before.contains(path)) before.insert(path, tables.load(path));
      const auto& b = before[path];
      return b ? std::optional<Document>(b->document) : std::nullopt;
    };
    auto afterOf = [&](const QString& path) -> std::optional<Document> {
      auto a = after.constFind(path);
      if (a != after.constEnd()) return a.value();
      return beforeOf(path);
    };

    // Every rule sees the whole batch: what it changes, in the order first written.
    QList<BatchWrite>& batch = applied.written;
    batch.reserve(touched.size());
    // Writes that leave a missing document missing (a delete of nothing) change nothing, yet are
    // judged like any other: skipping the rules would tell whether a document exists.
    QList<QString> unchanged;
    for (const QString& path : touched) {
      std::optional<Document> b = beforeOf(path);
      std::optional<Document>& a = after[path];
      if (!b && !a) {
        if (!caller.backend) unchanged << path;
        continue;
      }
      const WriteOp op = !b ? WriteOp::Create : (a ? WriteOp::Update : WriteOp::Delete);
      // The backend's own batches pass no rule: their paths need no splitting, and nothing reads
      // `after` again, so its documents move.
      batch.append(BatchWrite{path, caller.backend ? QStringList() : path.split(QLatin1Char('/')), op, std::move(b),
                              caller.backend ? std::move(a) : a});
    }
    if (!caller.backend) {
      for (const BatchWrite& w : std::as_const(batch)) {
        WriteRequest request{caller, w.path, {}, w.op, w.before, w.after, commitTime, beforeOf, afterOf};
        request.batch = &batch;
        if (!rules.canWrite(request))
          throwError(ErrorCode::PermissionDenied,
                     QStringLiteral("Missing or insufficient permissions to write \"%1\"").arg(w.path));
      }
      const std::optional<Document> none;
      for (const QString& path : std::as_const(unchanged)) {
        WriteRequest request{caller, path, {}, WriteOp::Delete, none, none, commitTime, beforeOf, afterOf};
        request.batch = &batch;
        if (!rules.canWrite(request))
          throwError(ErrorCode::PermissionDenied,
                     QStringLiteral("Missing or insufficient permissions to write \"%1\"").arg(path));
      }
    }

    for (const BatchWrite& change : std::as_const(batch)) {
      const std::optional<StoredDocument>& stored = before[change.path];
      const QString collectionId = collectionIdOf(change.path);
      if (change.after) {
        const int t = tables.createTable(collectionId, createdTables);
        const QByteArray data = encodeFields(change.after->data);
        qint64 rowId;
        if (stored) {
          tables.update(t, *stored, data, change.after->updateTime);
          rowId = stored->rowId;
        } else {
          rowId = tables.insert(t, change.path, data, *change.after);
        }
        tables.writeArrays(t, rowId, change.after->data, stored ? &stored->document.data : nullptr);
      } else if (stored) {
        tables.remove(*tables.table(collectionId), stored->rowId);
      }
    }
    // One process alone on its file: the last commit time is kept for its next start. Processes
    // sharing a database write no common row (every commit would meet every other on it); their
    // commit times come from the database's clock (ServerStore).
    if (!db.shared())
      db.run(db.dialect().upsert(QStringLiteral("meta"), QStringLiteral("key"), {QStringLiteral("value")}),
             {QStringLiteral("last_commit"), commitTime.micros});
    if (alsoWrite) alsoWrite(applied);
    transaction.commit();
  } catch (...) {
    transaction.rollback();
    tables.forgetTables(createdTables);
    // Indexes created inside the failed transaction are gone too (a shared database makes them in
    // transactions of their own, which stay).
    if (!db.shared()) tables.forgetIndexes();
    throw;
  }
  return applied;
}

}  // namespace dorv::platform::backend
