#include "platform/backend/server_store.h"

#include <sqlite3.h>

#include <QDebug>
#include <deque>
#include <map>

#include "platform/backend/store/collection_tables.h"
#include "platform/backend/store/committed_batches.h"
#include "platform/backend/store/read_judge.h"
#include "platform/backend/store/store_commit.h"
#include "platform/docdb/error.h"
#include "platform/docdb/path.h"
#include "platform/docdb/query_sql.h"
#include "platform/docdb/value_codec.h"
#include "platform/sqlite/database.h"

namespace dorv::platform::backend {

using namespace docdb;

namespace {

sqlite::OpenOptions storeOptions() {
  sqlite::OpenOptions options;
  options.pragmas = {QStringLiteral("journal_mode=WAL"), QStringLiteral("synchronous=FULL")};
  options.raise = [](const sqlite::Error& e) {
    throwError(ErrorCode::Unavailable, QStringLiteral("Store %1").arg(e.message()));
  };
  return options;
}

// The database is opened before the functions the tables' SQL uses are there: made in two steps.
std::unique_ptr<sqlite::Database> openStore(const QString& filePath) {
  auto db = std::make_unique<sqlite::Database>(filePath, storeOptions());
  registerKeyFunction(*db);
  // The store's own tables and the catalogue's in one transaction: a new file costs one disk sync.
  sqlite::Transaction schema(*db);
  db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL)"));
  CollectionTables::createSchema(*db);
  schema.commit();
  return db;
}

}  // namespace

struct ServerStore::Impl {
  explicit Impl(const QString& filePath) : db(openStore(filePath)), tables(*db), committed(*db) {}

  std::unique_ptr<sqlite::Database> db;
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
      try {
        trigger(event, store);
      } catch (const std::exception& e) {
        qWarning() << "backend trigger failed on" << event.path << ":" << e.what();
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

ServerStore::ServerStore(const QString& filePath, AccessRules rules, Clock clock)
    : d_(std::make_unique<Impl>(filePath)) {
  d_->rules = std::move(rules);
  d_->clock = std::move(clock);
  sqlite::Statement s = d_->db->prepare(QStringLiteral("SELECT value FROM meta WHERE key = 'last_commit'"));
  if (s.step()) d_->lastCommit = Timestamp{s.int64(0)};
}

ServerStore::~ServerStore() = default;

AccessRules& ServerStore::rules() { return d_->rules; }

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
  const std::optional<int> table = d_->tables.table(query.collectionId());
  if (!table) return result;
  RuleLookups lookups = d_->lookups();
  ReadJudge judge(d_->rules, caller, result.readTime, lookups);
  const bool whole = !query.isCollectionGroup() && judge.wholeCollection(query.collectionPath());
  if (!query.isCollectionGroup() && !whole && !d_->rules.hasDocumentReadRules(query.collectionPath())) return result;

  const bool reversed = query.limitCount() && query.limitType() == LimitType::Last;
  QList<sqlite::Value> bindings;
  const CompiledQuery& compiled = d_->tables.compile(*table, query, reversed, bindings);
  const bool limitInSql = whole && compiled.cursorsInSql && query.limitCount();
  d_->stats.limitInSql = limitInSql;
  const bool checkBounds = !compiled.cursorsInSql;

  sqlite::Statement s = d_->db->prepare(limitInSql ? compiled.selectLimited : compiled.select);
  s.bindAll(bindings, true);
  if (limitInSql) s.bind(int(bindings.size() + 1), *query.limitCount());
  s.takeStatus(SQLITE_STMTSTATUS_FULLSCAN_STEP);
  s.takeStatus(SQLITE_STMTSTATUS_SORT);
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
  d_->stats.fullScanSteps = s.takeStatus(SQLITE_STMTSTATUS_FULLSCAN_STEP);
  d_->stats.sorted = s.takeStatus(SQLITE_STMTSTATUS_SORT) > 0;
  d_->stats.lookupReads = lookups.loads();
  result.lookedUp = lookups.takeTouched();
  if (reversed) std::reverse(result.documents.begin(), result.documents.end());
  return result;
}

qint64 ServerStore::count(const Caller& caller, const Query& query) {
  query.validate();
  d_->stats = QueryStats{};
  const std::optional<int> table = d_->tables.table(query.collectionId());
  if (!table) return 0;
  const Timestamp time = d_->serverNow();
  // Only the whole-collection answer is asked of this judge, which looks nothing up: documents are
  // judged one by one in runQuery().
  RuleLookups lookups = d_->lookups();
  ReadJudge judge(d_->rules, caller, time, lookups);
  const bool whole = !query.isCollectionGroup() && judge.wholeCollection(query.collectionPath());
  if (!query.isCollectionGroup() && !whole && !d_->rules.hasDocumentReadRules(query.collectionPath())) return 0;
  QList<sqlite::Value> bindings;
  const CompiledQuery& compiled = d_->tables.compile(*table, query, false, bindings);
  if (whole && compiled.cursorsInSql && !query.limitCount()) {
    d_->stats.countInSql = true;
    sqlite::Statement s = d_->db->prepare(compiled.count);
    s.bindAll(bindings, true);
    s.takeStatus(SQLITE_STMTSTATUS_FULLSCAN_STEP);
    s.step();
    d_->stats.fullScanSteps = s.takeStatus(SQLITE_STMTSTATUS_FULLSCAN_STEP);
    return s.int64(0);
  }
  // Counting what the caller may see means judging each document, as the results would be.
  QueryResult r = runQuery(caller, query);
  return qint64(r.documents.size());
}

void ServerStore::prepareIndexes(const Query& query) {
  query.validate();
  QList<QString> created;
  int table;
  {
    sqlite::Transaction transaction(*d_->db);
    try {
      table = d_->tables.createTable(query.collectionId(), created);
      transaction.commit();
    } catch (...) {
      transaction.rollback();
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
  // The backend's own batches are never sent twice: only clients' keys are remembered.
  const bool keyed = !batchKey.isEmpty() && !caller.backend;
  if (keyed) {
    if (std::optional<CommitResult> first = d.committed.find(caller.uid, batchKey)) {
      if (replayed) *replayed = true;
      return *first;
    }
  }
  const Timestamp now = d.clock ? d.clock() : Timestamp::now();
  const Timestamp commitTime = now > d.lastCommit ? now : Timestamp{d.lastCommit.micros + 1};
  // A client's batch and everything its triggers write are one SQLite transaction: a crash keeps
  // both or neither, so no counter is ever left behind its documents. A trigger's own batch is a
  // savepoint inside it (a failed trigger undoes only its writes).
  const bool outermost = d.commitDepth == 0;
  if (outermost) d.commitStats = CommitStats{};
  const Timestamp lastBefore = d.lastCommit;
  qsizetype toldAt = -1;  // this commit's place among the transaction's reports, ahead of its triggers'
  auto inTransaction = [&](const AppliedBatch& batch) {
    if (keyed) d.committed.remember(caller.uid, batchKey, batch.result);
    toldAt = d.untold.size();
    d.untold.append({commitTime, {}});
    // The triggers' commits come after this one.
    d.lastCommit = commitTime;
    d.queueTriggers(batch.written, commitTime, caller);
    if (outermost) d.drainTriggers(*this);
  };
  ++d.commitDepth;
  AppliedBatch applied;
  try {
    applied = commitBatch(*d.db, d.tables, d.rules, caller, writes, commitTime, inTransaction, !outermost);
  } catch (...) {
    --d.commitDepth;
    d.lastCommit = lastBefore;
    if (outermost) {
      d.triggerQueue.clear();
      d.untold.clear();
      d.drainingTriggers = false;
    }
    throw;
  }
  --d.commitDepth;
  d.lastCommit = commitTime;
  const CommitResult result = applied.result;
  if (toldAt >= 0) d.untold[toldAt].second = std::move(applied.written);
  if (outermost) {
    // Durable now: the change feed hears of the batch and of its triggers' writes, in order.
    const QList<std::pair<Timestamp, QList<BatchWrite>>> told = std::move(d.untold);
    d.untold.clear();
    for (const auto& [time, written] : told)
      if (!written.isEmpty()) d.notify(time, written);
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
