// The handle a transaction body works with: reads go to the server and remember the version they
// saw; writes are collected and committed together with those versions as preconditions, so a
// concurrent change makes the commit fail and the body run again.
#pragma once

#include <QHash>
#include <QList>
#include <memory>

#include "platform/async/task.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/write.h"

namespace dorv::platform::docdb {

class ClientTransaction {
 public:
  explicit ClientTransaction(std::shared_ptr<SyncEngine> engine) : engine_(std::move(engine)) {}

  // Reads from the server; "invalid-argument" once the transaction has written.
  async::Task<DocumentSnapshot> get(const DocumentReference& reference);
  ClientTransaction& set(const DocumentReference& reference, const Map& data, const SetOptions& options = {});
  ClientTransaction& update(const DocumentReference& reference, const Map& dottedFields);
  ClientTransaction& remove(const DocumentReference& reference);

  // The writes with the read versions as preconditions, plus a verification of each document that
  // was only read.
  QList<Write> commitWrites() const;

 private:
  void add(Write write);

  std::shared_ptr<SyncEngine> engine_;
  QHash<QString, std::optional<Timestamp>> readVersions_;  // nothing: read as missing
  QList<Write> writes_;
};

}  // namespace dorv::platform::docdb
