// The document database as the application uses it: references to collections, documents and
// queries, batches, transactions and the network switch. Reads and listeners are answered from the
// server and the local cache; writes show at once and are sent when the server can be reached.
//
//   Database db(settings);
//   auto wall = db.collection("walls").doc("w1");
//   Subscription s = wall.snapshots().listen([](const DocumentSnapshot& d) { ... });
//   co_await wall.update({{"name", "North"}, {"updatedAt", Value::serverTimestamp()}});
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/docdb/client/client_transaction.h"
#include "platform/docdb/client/connection_state.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/client/sync_engine.h"
#include "platform/docdb/client/write_batch.h"

namespace dorv::platform::docdb {

class Database {
 public:
  explicit Database(DatabaseSettings settings);
  // Ends every listener; writes not yet confirmed stay in the cache's queue for the next start.
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  CollectionReference collection(const QString& path) const;
  DocumentReference doc(const QString& path) const;
  QueryReference collectionGroup(const QString& collectionId) const;
  WriteBatch batch() const;

  // Runs the body against the server, retried on contention (5 attempts in all); "unavailable"
  // when the server cannot be reached. The body must not keep the transaction after it ends.
  async::Task<void> runTransaction(std::function<async::Task<void>(ClientTransaction&)> body) const;
  template <typename T>
  async::Task<T> runTransaction(std::function<async::Task<T>(ClientTransaction&)> body) const {
    auto result = std::make_shared<std::optional<T>>();
    std::function<async::Task<void>(ClientTransaction&)> inner = [body,
                                                                  result](ClientTransaction& t) -> async::Task<void> {
      async::Task<T> value = body(t);
      result->emplace(co_await value);
    };
    async::Task<void> running = runTransaction(std::move(inner));
    co_await running;
    co_return std::move(**result);
  }

  async::Task<void> enableNetwork() const;
  async::Task<void> disableNetwork() const;
  // Ends when every write the signed-in user has made so far is confirmed or refused.
  async::Task<void> waitForPendingWrites() const;
  // Whether the server is reached now (the network switched on, the connection up), and the same
  // on listen and at each change: what screens tell the user while their data is the cache's.
  bool isConnected() const { return connection_->isConnected(); }
  async::Stream<bool> connectionChanges() const { return connection_->changes(); }

  SyncEngine& engine() const { return *engine_; }

 private:
  std::unique_ptr<ConnectionState> connection_;
  std::shared_ptr<SyncEngine> engine_;
};

}  // namespace dorv::platform::docdb
