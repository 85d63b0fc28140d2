// The batch keys the server store has committed, per user: a client that lost the answer to a
// commit (its process died, the connection dropped) sends the same batch again under the same key,
// and the store answers with the first commit's result instead of applying it twice.
//
// A key is written in the transaction of its batch, so a batch is committed exactly when its key
// is known. The store keeps the newest kKeptPerUser keys of each user: a client sends its batches
// one at a time in order and re-sends only the ones it has not seen confirmed, which are among
// its newest; the bound keeps a user's keys from growing without end.
//
// Runs on the store's thread.
#pragma once

#include <QString>
#include <optional>

#include "platform/docdb/write.h"
#include "platform/backend/store/sql_engine.h"

namespace dorv::platform::backend {

class CommittedBatches {
 public:
  static constexpr int kKeptPerUser = 1000;
  static constexpr int kMaxKeyLength = 128;

  // Creates the table when it is missing (inside the caller's transaction).
  static void createSchema(SqlEngine& db);
  explicit CommittedBatches(SqlEngine& db);

  // The result of the batch `uid` committed under `key`, if it is still remembered.
  std::optional<docdb::CommitResult> find(const QString& uid, const QString& key);
  // Remembers a batch's result inside the caller's (the commit's) transaction and forgets the
  // user's keys beyond the newest kKeptPerUser.
  void remember(const QString& uid, const QString& key, const docdb::CommitResult& result);

 private:
  SqlEngine& db_;
};

}  // namespace dorv::platform::backend
