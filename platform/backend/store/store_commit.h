// One commit of the server store: checks each write's precondition, applies it to the document as
// the batch left it, judges every changed document by the access rules (seeing the whole batch),
// and writes the rows and the commit time in one transaction of the engine: all of a batch or
// nothing, durable once it returns.
//
// Runs on the store's thread.
#pragma once

#include <QList>
#include <functional>

#include "platform/backend/access_rules.h"
#include "platform/backend/caller.h"
#include "platform/backend/server_store.h"
#include "platform/docdb/write.h"
#include "platform/backend/store/sql_engine.h"

namespace dorv::platform::backend {

class CollectionTables;

struct AppliedBatch {
  CommitResult result;
  // The documents the batch changed, before and after, in the order first written: the store builds
  // what the change feed and the triggers are told from them, and only when someone is told.
  QList<BatchWrite> written;
};

// Throws the refusal ("not-found", "already-exists", "failed-precondition", "permission-denied")
// or "unavailable"; nothing is written then. `alsoWrite`, when set, runs inside the transaction
// after the documents are written (the store remembers the batch's key there, and runs the
// triggers, whose writes become part of the same transaction). A `nested` batch is a savepoint of
// a transaction that is already open: it is durable with that one. `settleTime`, when set, runs
// first inside a batch's own transaction and gives the commit time (read from the database when
// several processes share it); a nested batch takes `commitTime` as it is.
AppliedBatch commitBatch(SqlEngine& db, CollectionTables& tables, const AccessRules& rules, const Caller& caller,
                         const QList<Write>& writes, Timestamp commitTime,
                         const std::function<void(const AppliedBatch&)>& alsoWrite = {}, bool nested = false,
                         const std::function<Timestamp()>& settleTime = {});

}  // namespace dorv::platform::backend
