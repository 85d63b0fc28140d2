/*
 * Hands one shared engine to every reference and batch, and passes transactions and network calls
 * on to it. The engine runs from construction until the destructor shuts it down.
 */
#include "platform/docdb/client/database.h"

#include "platform/docdb/transaction.h"

namespace dorv::platform::docdb {

// The transport is read before settings is moved into the engine. Members initialise in
// declaration order, so connection_ must stay declared ahead of engine_.
Database::Database(DatabaseSettings settings)
    : connection_(std::make_unique<ConnectionState>(settings.transport)),
      engine_(std::make_shared<SyncEngine>(std::move(settings))) {
  engine_->start();
}

// An explicit shutdown, since releasing engine_ alone would not stop an engine that another holder
// still shares.
Database::~Database() { engine_->shutdown(); }

CollectionReference Database::collection(const QString& path) const { return CollectionReference(engine_, path); }

DocumentReference Database::doc(const QString& path) const { return DocumentReference(engine_, path); }

QueryReference Database::collectionGroup(const QString& collectionId) const {
  return QueryReference(engine_, Query::collectionGroup(collectionId));
}

WriteBatch Database::batch() const { return WriteBatch(engine_); }

async::Task<void> Database::runTransaction(std::function<async::Task<void>(ClientTransaction&)> body) const {
  return engine_->runTransaction(std::move(body), kMaxTransactionAttempts);
}

async::Task<void> Database::enableNetwork() const {
  connection_->setNetworkEnabled(true);
  return engine_->setNetworkEnabled(true);
}

async::Task<void> Database::disableNetwork() const {
  // Takes effect during the call, even if the returned task is never awaited.
  connection_->setNetworkEnabled(false);
  return engine_->setNetworkEnabled(false);
}

async::Task<void> Database::waitForPendingWrites() const { return engine_->waitForPendingWrites(); }

}  // namespace dorv::platform::docdb
