// Transactions with optimistic concurrency: the body reads documents (remembering each one's update
// time, or that it was missing), then buffers writes; the commit sends the writes with those versions as
// preconditions, plus a verification for each document only read, so a concurrent change aborts it.
// The runner then retries the body, up to 5 attempts in all.
#pragma once

#include <QHash>
#include <QList>
#include <functional>
#include <optional>

#include "platform/docdb/document.h"
#include "platform/docdb/write.h"

namespace dorv::platform::docdb {

// What a transaction needs from the database: reads and an atomic commit.
class TransactionIo {
 public:
  virtual ~TransactionIo() = default;
  virtual std::optional<Document> get(const QString& documentPath) = 0;
  virtual CommitResult commit(const QList<Write>& writes) = 0;
};

class Transaction {
 public:
  explicit Transaction(TransactionIo& io) : io_(io) {}

  // Refused with "invalid-argument" once the transaction has written.
  std::optional<Document> get(const QString& documentPath);

  void set(const QString& path, const Map& data);
  void setMerge(const QString& path, const Map& data);
  // Keys are dotted field paths; "invalid-argument" when the document was read as missing.
  void update(const QString& path, const Map& dottedFields);
  void remove(const QString& path);

  // The writes to commit, with read versions turned into preconditions.
  QList<Write> commitWrites() const;

 private:
  void add(Write write);

  TransactionIo& io_;
  QHash<QString, std::optional<Timestamp>> readVersions_;  // nullopt: read as missing
  QList<Write> writes_;
};

inline constexpr int kMaxTransactionAttempts = 5;

// Runs the body and commits; retried on "aborted", "failed-precondition" and "already-exists" from the
// commit. Errors of the body end the transaction at once. Returns the successful commit.
CommitResult runTransaction(TransactionIo& io, const std::function<void(Transaction&)>& body,
                            int maxAttempts = kMaxTransactionAttempts);

}  // namespace dorv::platform::docdb
