/*
 * Records the version of each document a transaction reads, buffers its writes, and joins the two
 * into one list of conditional writes at commit. Reads go to the database at once, while writes
 * reach it only through commitWrites, so all reads must come first. runTransaction drives this and
 * starts over with an empty Transaction after a conflict.
 */
#include "platform/docdb/transaction.h"

#include <QSet>

#include "platform/docdb/error.h"
#include "platform/docdb/path.h"

namespace dorv::platform::docdb {

std::optional<Document> Transaction::get(const QString& documentPath) {
  if (!writes_.isEmpty())
    throwError(ErrorCode::InvalidArgument, QStringLiteral("Transactions require all reads before all writes"));
  const QString path = ResourcePath::document(documentPath).toString();
  std::optional<Document> doc = io_.get(path);
  const std::optional<Timestamp> version = doc ? std::optional<Timestamp>(doc->updateTime) : std::nullopt;
  auto it = readVersions_.constFind(path);
  // A repeated read must find the same update time, or find the document missing again; otherwise
  // the body would work from two different states.
  if (it != readVersions_.constEnd() && it.value() != version)
    throwError(ErrorCode::Aborted, QStringLiteral("Document \"%1\" changed during the transaction").arg(path));
  readVersions_.insert(path, version);
  return doc;
}

// Validation comes first, so a write it throws on is never buffered.
void Transaction::add(Write write) {
  validateWrite(write);
  writes_.append(std::move(write));
}

void Transaction::set(const QString& path, const Map& data) { add(Write::set(path, data)); }
void Transaction::setMerge(const QString& path, const Map& data) { add(Write::setMerge(path, data)); }
void Transaction::update(const QString& path, const Map& dottedFields) {
  auto it = readVersions_.constFind(path);
  if (it != readVersions_.constEnd() && !it.value())
    throwError(ErrorCode::InvalidArgument,
               QStringLiteral("Can't update a document that doesn't exist: \"%1\"").arg(path));
  add(Write::update(path, dottedFields));
}
void Transaction::remove(const QString& path) { add(Write::remove(path)); }

QList<Write> Transaction::commitWrites() const {
  QList<Write> result;
  QSet<QString> written;
  // Call this only for paths that were read: an unknown path would look like one read as missing
  // and demand that the document not exist.
  auto readPrecondition = [this](const QString& path) {
    Precondition p;
    const std::optional<Timestamp> version = readVersions_.value(path);
    if (version)
      p.updateTime = *version;
    else
      p.exists = false;
    return p;
  };
  for (Write w : writes_) {
    // Only the first write to a path carries the read version, since that write itself changes the
    // document. After reading A at version 10 and B as missing, two sets of A give A with version
    // 10, A without it, then a check that B is still missing.
    if (!written.contains(w.path) && readVersions_.contains(w.path)) w.precondition = readPrecondition(w.path);
    written.insert(w.path);
    result.append(std::move(w));
  }
  for (auto it = readVersions_.begin(); it != readVersions_.end(); ++it)
    if (!written.contains(it.key())) result.append(Write::verify(it.key(), readPrecondition(it.key())));
  return result;
}

CommitResult runTransaction(TransactionIo& io, const std::function<void(Transaction&)>& body, int maxAttempts) {
  for (int attempt = 1;; ++attempt) {
    // Each attempt begins with no reads or writes, so the body runs again in full and its effects
    // outside the transaction are repeated.
    Transaction transaction(io);
    body(transaction);
    try {
      return io.commit(transaction.commitWrites());
    } catch (const DocdbError& error) {
      const bool retryable = error.code() == ErrorCode::Aborted || error.code() == ErrorCode::FailedPrecondition ||
                             error.code() == ErrorCode::AlreadyExists;
      // The limit is tested after a failure, so the body runs at least once even when maxAttempts
      // is zero. Retries follow without a pause, and the last error is rethrown unchanged.
      if (!retryable || attempt >= maxAttempts) throw;
    }
  }
}

}  // namespace dorv::platform::docdb
