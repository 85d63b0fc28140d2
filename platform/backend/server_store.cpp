#include "platform/backend/server_store.h"

#include <utility>
#include <QDebug>
#include <QRandomGenerator>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <thread>
#include <utility>

#include "platform/backend/store/collection_tables.h"
#include "platform/backend/store/committed_batches.h"
#include "platform/backend/store/read_judge.h"
#include "platform/backend/store/store_commit.h"
#include "platform/docdb/error.h"
#include "platform/docdb/path.h"
#include "platform/docdb/query_sql.h"
#include "platform/docdb/value_codec.h"
#include "platform/backend/store/sql_engine.h"

namespace dorv::platform::backend {

using namespace docdb;

namespace {

// Commits that keep meeting concurrent ones on a shared database give up after this many tries.
constexpr int kMaxCommitAttempts = 50;

// The store's own tables and the catalogue's in one schema change: a new SQLite file costs one
// disk sync, and two processes starting on a new database make them once.
std::unique_ptr<SqlEngine> openStore(const QString& location) {
  std::unique_ptr<SqlEngine> db = openSqlEngine(location);
  SqlEngine& engine = *db;
  engine.changeSchema(
      [] {},
      [&engine] {
        const SqlDialect& d = engine.dialect();
        engine.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS meta(key %1 PRIMARY KEY, value %2 NOT NULL)")
                        .arg(d.textType(), d.integerType()));
        if (engine.shared()) {
          // The schema version every commit reads (see store/collection_tables' schema changes), and
          // the last commit time of stores of earlier versions.
          const QString insert =
              d.insertOrIgnore(QStringLiteral("meta"), {QStringLiteral("key"), QStringLiteral("value")});
          engine.run(insert, {QStringLiteral("last_commit"), qint64(0)});
          engine.run(insert, {QStringLiteral("schema_version"), qint64(0)});
          // The versions each commit wrote, read by the other processes it tells of the commit.
          engine.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS commit_versions(origin %1 NOT NULL, commit_time %2 "
                                     "NOT NULL, seq %2 NOT NULL, path %1 NOT NULL, data %3, create_time %2 NOT NULL, "
                                     "update_time %2 NOT NULL, PRIMARY KEY(origin, commit_time, seq))")
                          .arg(d.textType(), d.integerType(), d.bytesType()));
          engine.exec(
              QStringLiteral("CREATE INDEX IF NOT EXISTS commit_versions_time ON commit_versions(commit_time)"));
        }
        CollectionTables::createSchema(engine);
        CommittedBatches::createSchema(engine);
      });
  return db;
}

// A query of a collection that no rule lets the caller read, neither whole nor document by
// document, is refused as a get of one of its documents is: an empty answer would tell the caller
// "none" where the truth is "not allowed". A collection whose document rules may admit some of
// its documents is filtered instead.
void refuseUnreadableCollection(const AccessRules& rules, const QString& collectionPath) {
  if (rules.hasDocumentReadRules(collectionPath)) return;
  throwError(ErrorCode::PermissionDenied,
             QStringLiteral("Missing or insufficient permissions to query \"%1\"").arg(collectionPath));
}

}  // namespace

struct ServerStore::Impl {
  explicit Impl(const QString& location) : db(openStore(location)), tables(*db), committed(*db) {}

  std::unique_ptr<SqlEngine> db;
  CollectionTables tables;
  CommittedBatches committed;
  AccessRules rules;
  Clock clock;
  Timestamp lastCommit;
  QueryStats stats;
  CommitStats commitStats;
  quint64 nextSubscription = 1;
  struct Subscriber {
    ChangeListener listener;
    ChangeInterest interest;
  };
  std::map<quint64, std::shared_ptr<Subscriber>> listeners;
  QList<std::pair<PathPattern, Trigger>> triggers;
  std::deque<std::pair<Trigger, TriggerEvent>> triggerQueue;
  bool drainingTriggers = false;
  // Commits in progress: the client's batch, and the triggers' batches inside its transaction.
  int commitDepth = 0;
  // The commits of one transaction, told to the change feed once it is durable.
  QList<std::pair<Timestamp, QList<BatchWrite>>> untold;
  // A conflict a trigger's batch met (and its trigger may have swallowed): the whole commit runs
  // again instead of committing without that trigger's writes.
  std::optional<SqlRetry> retry;
  // On a shared database: this store's mark on what it tells other processes, and the documents of
  // the transaction's commits, told to them with it.
  QByteArray origin = QUuid::createUuid().toByteArray(QUuid::Id128);
  QList<std::pair<Timestamp, QList<BatchWrite>>> toOthers;
  // Outermost commits since the versions older than kKeepVersionsMicros were last removed.
  int commitsSincePrune = 0;
  // The last commit time the change feed told.
  Timestamp lastTold;
  // Files the transaction's triggers remove, handed on once it is durable.
  FileRemoval fileRemoval;
  QStringList removedPaths;
  QStringList removedFolders;

  void dropRemovals() {
    removedPaths.clear();
    removedFolders.clear();
  }

  // Each commit's versions go into commit_versions (a few rows a statement), and the commit is
  // announced as "<origin> <commit time>": the other processes read exactly what it wrote, however
  // many commits later they get to it.
  void tellOthers() {
    constexpr int kRowsPerStatement = 64;
    for (const auto& [time, written] : std::as_const(toOthers)) {
      for (qsizetype first = 0; first < written.size(); first += kRowsPerStatement) {
        const qsizetype end = std::min<qsizetype>(written.size(), first + kRowsPerStatement);
        QString sql = QStringLiteral(
            "INSERT INTO commit_versions(origin, commit_time, seq, path, data, create_time, update_time) VALUES ");
        QList<SqlValue> values;
        values.reserve((end - first) * 7);
        for (qsizetype i = first; i < end; ++i) {
          const BatchWrite& w = written[i];
          if (i > first) sql += QLatin1Char(',');
          sql += QStringLiteral("(?, ?, ?, ?, ?, ?, ?)");
          values << QString::fromLatin1(origin) << time.micros << qint64(i) << w.path
                 << (w.after ? SqlValue(encodeFields(w.after->data)) : SqlValue())
                 << (w.after ? w.after->createTime.micros : qint64(0))
                 << (w.after ? w.after->updateTime.micros : time.micros);
        }
        db->runDeferred(sql, values);
      }
      db->notifyOnCommit(origin + ' ' + QByteArray::number(time.micros));
    }
    toOthers.clear();
  }

  // Versions are kept this long for processes that are behind in reading the announcements.
  static constexpr qint64 kKeepVersionsMicros = 10LL * 60 * 1000 * 1000;
  void pruneVersions(Timestamp commitTime) {
    if (++commitsSincePrune < 256) return;
    commitsSincePrune = 0;
    try {
      db->run(QStringLiteral("DELETE FROM commit_versions WHERE commit_time < ?"),
              {commitTime.micros - kKeepVersionsMicros});
    } catch (const SqlRetry&) {
    } catch (const std::exception& e) {
      qWarning() << "removing old commit versions failed:" << e.what();
    }
  }

  CommitResult commitAttempt(ServerStore& store, const Caller& caller, const QList<Write>& writes,
                             const QString& batchKey, bool* replayed);

  // The commit time of a batch about to be written: after the last commit of any process sharing
  // the database. There it is the database's clock, read inside the batch's transaction: a commit
  // that ended before this one began read an earlier time, and two commits of one document cannot
  // both commit (one of them runs again, later). The schema version is read with it and held FOR
  // SHARE, so that a schema change waits for this commit or this commit runs again after it.
  Timestamp settleCommitTime(Timestamp now) {
    Timestamp last = lastCommit;
    if (db->shared()) {
      std::unique_ptr<SqlRows> s =
          db->query(QStringLiteral("SELECT value, CAST(EXTRACT(EPOCH FROM clock_timestamp()) * 1000000 AS BIGINT) "
                                   "FROM meta WHERE key = 'schema_version' FOR SHARE"),
                    {});
      if (s->step()) {
        tables.reloadIfChanged(s->int64(0));
        const Timestamp databaseNow{s->int64(1)};
        // The processes' own clocks do not count; a clock the store was given (a test's) stands
        // in for the database's.
        if (!clock) now = databaseNow;
      }
    }
    return now > last ? now : Timestamp{last.micros + 1};
  }

  void queueTriggers(const QList<BatchWrite>& written, Timestamp commitTime, const Caller& caller) {
    const bool byClient = !caller.backend;
    const QString callerUid = byClient && caller.signedIn() ? caller.uid : QString();
    for (const BatchWrite& change : written) {
      if (triggers.isEmpty()) break;
      const QStringList segments = change.segments.isEmpty() ? change.path.split(QLatin1Char('/')) : change.segments;
      for (const auto& [pattern, trigger] : std::as_const(triggers)) {
        if (std::optional<PathParams> params = pattern.match(segments)) {
          commitStats.reportedDocuments += qint64(change.before.has_value()) + qint64(change.after.has_value());
          triggerQueue.push_back({trigger, TriggerEvent{change.path, *params, change.before, change.after, commitTime,
                                                        byClient, callerUid}});
        }
      }
    }
  }

  // Runs the queued triggers (and those their writes fire) inside the open transaction.
  void drainTriggers(ServerStore& store) {
    drainingTriggers = true;
    // Triggers that keep triggering each other would never return to the caller; a generous cap
    // turns such a loop into a logged fault.
    constexpr int kMaxTriggerRuns = 10000;
    int runs = 0;
    while (!triggerQueue.empty()) {
      if (++runs > kMaxTriggerRuns) {
        qWarning() << "backend triggers stopped after" << kMaxTriggerRuns << "runs from one commit;"
                   << triggerQueue.size() << "left undone";
        triggerQueue.clear();
        break;
      }
      auto [trigger, event] = std::move(triggerQueue.front());
      triggerQueue.pop_front();
      const qsizetype paths = removedPaths.size();
      const qsizetype folders = removedFolders.size();
      try {
        trigger(event, store);
      } catch (const std::exception& e) {
        qWarning() << "backend trigger failed on" << event.path << ":" << e.what();
        // Its writes are undone: so are the removals it asked for.
        removedPaths.resize(paths);
        removedFolders.resize(folders);
      }
    }
    drainingTriggers = false;
  }

  RuleLookups lookups() {
    return RuleLookups([this](const QString& path) -> std::optional<Document> {
      std::optional<StoredDocument> stored = tables.load(path);
      if (!stored) return std::nullopt;
      return std::move(stored->document);
    });
  }

  Timestamp serverNow() const {
    const Timestamp t = clock ? clock() : Timestamp::now();
    return std::max(t, lastCommit);
  }

  // Tells each listener that wants it, building the batch once per level of detail asked for.
  void notify(Timestamp commitTime, const QList<BatchWrite>& written) {
    lastTold = std::max(lastTold, commitTime);
    std::vector<std::pair<std::shared_ptr<Subscriber>, ChangeDetail>> current;
    for (const auto& [id, subscriber] : listeners) {
      const ChangeDetail detail = subscriber->interest ? subscriber->interest() : ChangeDetail::BeforeAndAfter;
      if (detail != ChangeDetail::None) current.emplace_back(subscriber, detail);
    }
    std::optional<ChangeBatch> full, afterOnly;
    for (const auto& [subscriber, detail] : current) {
      std::optional<ChangeBatch>& batch = detail == ChangeDetail::After ? afterOnly : full;
      if (!batch) {
        batch.emplace();
        batch->commitTime = commitTime;
        batch->changes.reserve(written.size());
        for (const BatchWrite& w : written) {
          DocumentChange change{w.path, detail == ChangeDetail::After ? std::nullopt : w.before, w.after};
          commitStats.reportedDocuments += qint64(change.before.has_value()) + qint64(change.after.has_value());
          batch->changes.append(std::move(change));
        }
      }
      try {
        subscriber->listener(*batch);
      } catch (const std::exception& e) {
        qWarning() << "change feed listener failed:" << e.what();
      }
    }
  }
};

ServerStore::ServerStore(const QString& location, AccessRules rules, Clock clock)
    : d_(std::make_unique<Impl>(location)) {
  d_->rules = std::move(rules);
  d_->clock = std::move(clock);
  // The last commit time a process alone on its file kept (on a shared database the one of the
  // stores of earlier versions: new commits come after it).
  std::unique_ptr<SqlRows> s = d_->db->query(QStringLiteral("SELECT value FROM meta WHERE key = 'last_commit'"), {});
  if (s->step()) d_->lastCommit = Timestamp{s->int64(0)};
  s.reset();
  if (d_->db->shared()) {
    s = d_->db->query(QStringLiteral("SELECT MAX(commit_time) FROM commit_versions"), {});
    if (s->step() && !s->isNull(0)) d_->lastCommit = std::max(d_->lastCommit, Timestamp{s->int64(0)});
  }
}

ServerStore::~ServerStore() = default;

AccessRules& ServerStore::rules() { return d_->rules; }

void ServerStore::setFileRemoval(FileRemoval removal) { d_->fileRemoval = std::move(removal); }

void ServerStore::removeFiles(const QStringList& paths, const QStringList& folders) {
  d_->removedPaths.append(paths);
  d_->removedFolders.append(folders);
  // Outside a commit nothing can be undone: they go now.
  if (d_->commitDepth == 0) {
    const QStringList p = std::exchange(d_->removedPaths, {});
    const QStringList f = std::exchange(d_->removedFolders, {});
    if (d_->fileRemoval) d_->fileRemoval(p, f);
  }
}

void ServerStore::addTrigger(const QString& documentPattern, Trigger trigger) {
  d_->triggers.append({PathPattern(documentPattern), std::move(trigger)});
}

quint64 ServerStore::subscribe(ChangeListener listener, ChangeInterest interest) {
  const quint64 id = d_->nextSubscription++;
  d_->listeners.emplace(id,
                        std::make_shared<Impl::Subscriber>(Impl::Subscriber{std::move(listener), std::move(interest)}));
  return id;
}

void ServerStore::unsubscribe(quint64 subscription) { d_->listeners.erase(subscription); }

Timestamp ServerStore::now() const { return d_->serverNow(); }

bool ServerStore::sharesDatabase() const { return d_->db->shared(); }

int ServerStore::remoteCommitSocket() { return d_->db->listenSocket(); }

void ServerStore::takeRemoteCommits() {
  Impl& d = *d_;
  bool lost = false;
  const QList<QByteArray> payloads = d.db->takeNotifications(&lost);
  if (lost) {
    ChangeBatch gap;
    gap.commitTime = d.serverNow();
    gap.gap = true;
    for (const auto& [id, subscriber] : std::map(d.listeners)) {
      try {
        subscriber->listener(gap);
      } catch (const std::exception& e) {
        qWarning() << "change feed listener failed:" << e.what();
      }
    }
  }
  for (const QByteArray& payload : payloads) {
    const qsizetype space = payload.indexOf(' ');
    if (space <= 0 || payload.left(space) == d.origin) continue;
    QList<QByteArray> lines = payload.mid(space + 1).split('\n');
    const Timestamp commitTime{lines.takeFirst().toLongLong()};
    d.lastCommit = std::max(d.lastCommit, commitTime);
    QList<BatchWrite> written;
    if (!lines.isEmpty()) {
      // An announcement of a process of an earlier version: the paths only, read as they are now.
      for (const QByteArray& line : std::as_const(lines)) {
        const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(line));
        std::optional<StoredDocument> stored = d.tables.load(path);
        std::optional<Document> after;
        if (stored) after = std::move(stored->document);
        written.append(BatchWrite{path, {}, after ? WriteOp::Update : WriteOp::Delete, std::nullopt, std::move(after)});
      }
    } else {
      // The versions this commit wrote.
      std::unique_ptr<SqlRows> rows =
          d.db->query(QStringLiteral("SELECT path, data, create_time, update_time FROM commit_versions WHERE origin "
                                     "= ? AND commit_time = ? ORDER BY seq"),
                      {QString::fromLatin1(payload.left(space)), commitTime.micros});
      while (rows->step()) {
        const QString path = rows->text(0);
        std::optional<Document> after;
        if (!rows->isNull(1))
          after = Document{path, decodeFields(rows->blobData(1), rows->bytes(1)), Timestamp{rows->int64(2)},
                           Timestamp{rows->int64(3)}};
        written.append(BatchWrite{path, {}, after ? WriteOp::Update : WriteOp::Delete, std::nullopt, std::move(after)});
      }
      if (written.isEmpty()) {
        // Removed before this process read it: what it wrote is not known any more.
        ChangeBatch gap;
        gap.commitTime = d.serverNow();
        gap.gap = true;
        for (const auto& [id, subscriber] : std::map(d.listeners)) {
          try {
            subscriber->listener(gap);
          } catch (const std::exception& e) {
            qWarning() << "change feed listener failed:" << e.what();
          }
        }
        continue;
      }
    }
    // Commits of different documents may be announced in another order than their times: the feed
    // tells them in the order they came, at times that never go back.
    const Timestamp told = commitTime > d.lastTold ? commitTime : Timestamp{d.lastTold.micros + 1};
    d.notify(told, written);
  }
}

const QueryStats& ServerStore::lastQueryStats() const { return d_->stats; }

const CommitStats& ServerStore::lastCommitStats() const { return d_->commitStats; }

std::optional<Document> ServerStore::get(const Caller& caller, const QString& documentPath, QSet<QString>* lookedUp) {
  const QString path = ResourcePath::document(documentPath).toString();
  std::optional<StoredDocument> stored = d_->tables.load(path);
  const Document* resource = stored ? &stored->document : nullptr;
  RuleLookups lookups = d_->lookups();
  const bool allowed = d_->rules.canRead(caller, path, resource, d_->serverNow(), &lookups);
  if (lookedUp) *lookedUp = lookups.takeTouched();
  if (!allowed)
    throwError(ErrorCode::PermissionDenied,
               QStringLiteral("Missing or insufficient permissions to read \"%1\"").arg(path));
  if (!stored) return std::nullopt;
  return std::move(stored->document);
}

RuleLookups ServerStore::lookups() { return d_->lookups(); }

bool ServerStore::canRead(const Caller& caller, const QString& documentPath, const Document* resource,
                          RuleLookups& lookups) {
  return d_->rules.canRead(caller, documentPath, resource, d_->serverNow(), &lookups);
}

QueryResult ServerStore::runQuery(const Caller& caller, const Query& query) {
  query.validate();
  d_->stats = QueryStats{};
  QueryResult result;
  result.readTime = d_->serverNow();
  RuleLookups lookups = d_->lookups();
  ReadJudge judge(d_->rules, caller, result.readTime, lookups);
  const bool whole = !query.isCollectionGroup() && judge.wholeCollection(query.collectionPath());
  if (!query.isCollectionGroup() && !whole) refuseUnreadableCollection(d_->rules, query.collectionPath());
  const std::optional<int> table = d_->tables.findTable(query.collectionId());
  if (!table) return result;

  const bool reversed = query.limitCount() && query.limitType() == LimitType::Last;
  QList<SqlValue> bindings;
  const CompiledQuery& compiled = d_->tables.compile(*table, query, reversed, bindings);
  const bool limitInSql = whole && compiled.cursorsInSql && query.limitCount();
  d_->stats.limitInSql = limitInSql;
  const bool checkBounds = !compiled.cursorsInSql;

  if (limitInSql) bindings << qint64(*query.limitCount());
  // Rows judged one by one up to a limit are read a page at a time, so that the database stops
  // near the limit instead of sending the whole result.
  std::unique_ptr<SqlRows> rows =
      limitInSql || !query.limitCount()
          ? d_->db->query(limitInSql ? compiled.selectLimited : compiled.select, bindings)
          : d_->db->queryInPages(compiled.select, bindings, int(std::clamp<qint64>(*query.limitCount(), 16, 1000)));
  SqlRows& s = *rows;
  const qint64 limit = query.limitCount().value_or(-1);
  if (limit >= 0) result.documents.reserve(size_t(std::min<qint64>(limit, 1000)));
  while (s.step()) {
    ++d_->stats.rowsRead;
    Document d{s.text(0), decodeFields(s.blobData(1), s.bytes(1), d_->tables.names()), Timestamp{s.int64(2)},
               Timestamp{s.int64(3)}};
    // SQL applied the filters (the conformance suite holds it to the in-memory semantics); cursors
    // that SQL could not take (mixed directions) are checked here.
    if (checkBounds && !query.withinBounds(d)) continue;
    if (!whole && !judge.document(d)) continue;
    result.documents.push_back(std::move(d));
    if (limit >= 0 && qint64(result.documents.size()) >= limit) break;
  }
  d_->stats.fullScanSteps = s.fullScanSteps();
  d_->stats.sorted = s.sorted();
  d_->stats.lookupReads = lookups.loads();
  result.lookedUp = lookups.takeTouched();
  if (reversed) std::reverse(result.documents.begin(), result.documents.end());
  return result;
}

qint64 ServerStore::count(const Caller& caller, const Query& query) {
  query.validate();
  d_->stats = QueryStats{};
  const Timestamp time = d_->serverNow();
  // Only the whole-collection answer is asked of this judge, which looks nothing up: documents are
  // judged one by one in runQuery().
  RuleLookups lookups = d_->lookups();
  ReadJudge judge(d_->rules, caller, time, lookups);
  const bool whole = !query.isCollectionGroup() && judge.wholeCollection(query.collectionPath());
  if (!query.isCollectionGroup() && !whole) refuseUnreadableCollection(d_->rules, query.collectionPath());
  const std::optional<int> table = d_->tables.findTable(query.collectionId());
  if (!table) return 0;
  QList<SqlValue> bindings;
  const CompiledQuery& compiled = d_->tables.compile(*table, query, false, bindings);
  if (whole && compiled.cursorsInSql && !query.limitCount()) {
    d_->stats.countInSql = true;
    std::unique_ptr<SqlRows> s = d_->db->query(compiled.count, bindings);
    s->step();
    const qint64 n = s->int64(0);
    d_->stats.fullScanSteps = s->fullScanSteps();
    return n;
  }
  // Counting what the caller may see means judging each document, as the results would be.
  QueryResult r = runQuery(caller, query);
  return qint64(r.documents.size());
}

QStringList ServerStore::queryPlan(const Query& query) {
  query.validate();
  prepareIndexes(query);
  const std::optional<int> table = d_->tables.findTable(query.collectionId());
  if (!table) return {};
  const bool reversed = query.limitCount() && query.limitType() == LimitType::Last;
  QList<SqlValue> bindings;
  const CompiledQuery& compiled = d_->tables.compile(*table, query, reversed, bindings);
  const bool limited = query.limitCount().has_value();
  if (limited) bindings << qint64(*query.limitCount());
  const bool postgres = d_->db->dialect().isPostgres();
  std::unique_ptr<SqlRows> s =
      d_->db->query((postgres ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) +
                        (limited ? compiled.selectLimited : compiled.select),
                    bindings);
  QStringList plan;
  while (s->step()) plan << s->text(postgres ? 0 : 3);
  return plan;
}

void ServerStore::prepareIndexes(const Query& query) {
  query.validate();
  QList<QString> created;
  int table;
  {
    // A shared database makes the table in a schema change of its own.
    std::optional<SqlTransaction> transaction;
    if (!d_->db->shared()) transaction.emplace(*d_->db);
    try {
      table = d_->tables.createTable(query.collectionId(), created);
      if (transaction) transaction->commit();
    } catch (...) {
      if (transaction) transaction->rollback();
      d_->tables.forgetTables(created);
      throw;
    }
  }
  d_->tables.prepare(table, query);
}

CommitResult ServerStore::commit(const Caller& caller, const QList<Write>& writes, const QString& batchKey,
                                 bool* replayed) {
  if (replayed) *replayed = false;
  if (writes.size() > kMaxBatchWrites)
    throwError(ErrorCode::InvalidArgument,
               QStringLiteral("A batch holds at most %1 writes, not %2").arg(kMaxBatchWrites).arg(writes.size()));
  // A valid path is already in its one normal form (segments joined by single slashes).
  for (const Write& w : writes) validateWrite(w);
  if (batchKey.size() > CommittedBatches::kMaxKeyLength)
    throwError(ErrorCode::InvalidArgument,
               QStringLiteral("A batch key has at most %1 characters").arg(CommittedBatches::kMaxKeyLength));

  Impl& d = *d_;
  if (d.commitDepth > 0) return d.commitAttempt(*this, caller, writes, batchKey, replayed);
  // A commit that met a concurrent one (on a database other processes share) left nothing behind
  // and runs again from the start, its batch key looked for again: never applied twice.
  for (int attempt = 1;; ++attempt) {
    d.retry.reset();
    try {
      return d.commitAttempt(*this, caller, writes, batchKey, replayed);
    } catch (const SqlRetry& retry) {
      if (attempt >= kMaxCommitAttempts)
        throwError(ErrorCode::Aborted,
                   QStringLiteral("The commit met concurrent commits %1 times; try again").arg(attempt));
      if (retry.schemaWork) retry.schemaWork();
      // Commits that keep meeting each other would meet again at once: the next try waits a random
      // while that grows with the tries (at most 32 ms), so they fall out of step.
      const int ceilingMs = 1 << std::min(attempt, 5);
      std::this_thread::sleep_for(std::chrono::microseconds(QRandomGenerator::global()->bounded(ceilingMs * 1000)));
    }
  }
}

CommitResult ServerStore::Impl::commitAttempt(ServerStore& store, const Caller& caller, const QList<Write>& writes,
                                              const QString& batchKey, bool* replayed) {
  Impl& d = *this;
  // The backend's own batches are never sent twice: only clients' keys are remembered.
  const bool keyed = !batchKey.isEmpty() && !caller.backend;
  if (keyed) {
    if (std::optional<CommitResult> first = d.committed.find(caller.uid, batchKey)) {
      if (replayed) *replayed = true;
      return *first;
    }
  }
  const Timestamp now = d.clock ? d.clock() : Timestamp::now();
  Timestamp commitTime = now > d.lastCommit ? now : Timestamp{d.lastCommit.micros + 1};
  // A client's batch and everything its triggers write are one transaction: a crash keeps
  // both or neither, so no counter is ever left behind its documents. A trigger's own batch is a
  // savepoint inside it (a failed trigger undoes only its writes).
  const bool outermost = d.commitDepth == 0;
  if (outermost) d.commitStats = CommitStats{};
  const qint64 roundTripsBefore = d.db->roundTrips();
  const Timestamp lastBefore = d.lastCommit;
  qsizetype toldAt = -1;  // this commit's place among the transaction's reports, ahead of its triggers'
  auto inTransaction = [&](const AppliedBatch& batch) {
    if (keyed) d.committed.remember(caller.uid, batchKey, batch.result);
    toldAt = d.untold.size();
    d.untold.append({commitTime, {}});
    if (d.db->shared() && !batch.written.isEmpty()) d.toOthers.append({commitTime, batch.written});
    // The triggers' commits come after this one.
    d.lastCommit = commitTime;
    d.queueTriggers(batch.written, commitTime, caller);
    if (outermost) {
      d.drainTriggers(store);
      if (d.retry) throw SqlRetry(*d.retry);
      if (d.db->shared()) d.tellOthers();
    }
  };
  auto settle = [&] {
    commitTime = d.settleCommitTime(now);
    return commitTime;
  };
  ++d.commitDepth;
  AppliedBatch applied;
  try {
    applied = commitBatch(*d.db, d.tables, d.rules, caller, writes, commitTime, inTransaction, !outermost, settle);
  } catch (const SqlRetry& retry) {
    if (!outermost && !d.retry) d.retry = retry;
    --d.commitDepth;
    d.lastCommit = lastBefore;
    if (outermost) {
      d.toOthers.clear();
      d.triggerQueue.clear();
      d.untold.clear();
      d.dropRemovals();
      d.drainingTriggers = false;
    }
    throw;
  } catch (...) {
    --d.commitDepth;
    d.lastCommit = lastBefore;
    if (outermost) {
      d.toOthers.clear();
      d.triggerQueue.clear();
      d.untold.clear();
      d.dropRemovals();
      d.drainingTriggers = false;
    }
    throw;
  }
  --d.commitDepth;
  if (outermost) d.commitStats.roundTrips = d.db->roundTrips() - roundTripsBefore;
  // (The triggers' commits, inside this one, came after it.)
  d.lastCommit = std::max(d.lastCommit, commitTime);
  const CommitResult result = applied.result;
  if (toldAt >= 0) d.untold[toldAt].second = std::move(applied.written);
  if (outermost) {
    if (d.db->shared()) d.pruneVersions(commitTime);
    // Durable now: the change feed hears of the batch and of its triggers' writes, in order.
    const QList<std::pair<Timestamp, QList<BatchWrite>>> told = std::move(d.untold);
    d.untold.clear();
    for (const auto& [time, written] : told)
      if (!written.isEmpty()) d.notify(time, written);
    if (!d.removedPaths.isEmpty() || !d.removedFolders.isEmpty()) {
      const QStringList paths = std::exchange(d.removedPaths, {});
      const QStringList folders = std::exchange(d.removedFolders, {});
      if (d.fileRemoval) d.fileRemoval(paths, folders);
    }
  }
  return result;
}

namespace {

class StoreTransactionIo final : public TransactionIo {
 public:
  StoreTransactionIo(ServerStore& store, const Caller& caller) : store_(store), caller_(caller) {}
  std::optional<Document> get(const QString& path) override { return store_.get(caller_, path); }
  CommitResult commit(const QList<Write>& writes) override { return store_.commit(caller_, writes); }

 private:
  ServerStore& store_;
  const Caller& caller_;
};

}  // namespace

CommitResult ServerStore::runTransaction(const Caller& caller, const std::function<void(Transaction&)>& body) {
  StoreTransactionIo io(*this, caller);
  return docdb::runTransaction(io, body);
}

}  // namespace dorv::platform::backend
