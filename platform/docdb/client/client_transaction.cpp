/*
 * Reads note each document's update time by path, and writes queue up in call order without being
 * sent. commitWrites then joins the two into the list to commit. The first queued write ends the
 * reading phase, because get refuses to run after it.
 */
#include "platform/docdb/client/client_transaction.h"

#include "platform/docdb/client/sync_engine.h"
#include "platform/docdb/client/write_batch.h"
#include "platform/docdb/error.h"

namespace dorv::platform::docdb {

async::Task<DocumentSnapshot> ClientTransaction::get(const DocumentReference& reference) {
  if (!writes_.isEmpty())
    throwError(ErrorCode::InvalidArgument, QStringLiteral("A transaction must do all its reads before its writes"));
  // The reference may be a temporary of the caller's co_await expression: keep what is needed.
  const QString path = reference.path();
  async::Task<DocumentResponse> reading = engine_->serverGet(path);
  const DocumentResponse response = co_await reading;
  // A missing document gets an entry without a time, which is not the same as no entry: update
  // rejects the first and lets the second through.
  readVersions_.insert(path,
                       response.document ? std::optional<Timestamp>(response.document->updateTime) : std::nullopt);
  std::optional<LocalDocument> local;
  if (response.document) local = LocalDocument{*response.document, false, nullptr};
  co_return DocumentSnapshot(path, std::move(local), false);
}

ClientTransaction& ClientTransaction::set(const DocumentReference& reference, const Map& data,
                                          const SetOptions& options) {
  add(makeSetWrite(reference.path(), data, options));
  return *this;
}

ClientTransaction& ClientTransaction::update(const DocumentReference& reference, const Map& dottedFields) {
  auto it = readVersions_.constFind(reference.path());
  if (it != readVersions_.constEnd() && !it.value())
    throwError(ErrorCode::InvalidArgument,
               QStringLiteral("Cannot update \"%1\": it was read as missing").arg(reference.path()));
  add(Write::update(reference.path(), dottedFields));
  return *this;
}

ClientTransaction& ClientTransaction::remove(const DocumentReference& reference) {
  add(Write::remove(reference.path()));
  return *this;
}

void ClientTransaction::add(Write write) {
  // Checked before it is queued, so a write that throws here leaves the list as it was.
  validateWrite(write);
  writes_.append(std::move(write));
}

QList<Write> ClientTransaction::commitWrites() const {
  QList<Write> out;
  QSet<QString> written;
  for (Write w : writes_) {
    auto it = readVersions_.constFind(w.path);
    // Only the first write to a path carries the version read. After get, set and update on one
    // document read at time T, the set requires T; the update keeps its own precondition, as the
    // set ahead of it changes the document.
    if (it != readVersions_.constEnd() && !written.contains(w.path)) {
      if (it.value())
        w.precondition = Precondition{std::nullopt, *it.value()};
      else
        w.precondition = Precondition{false, std::nullopt};
    }
    written.insert(w.path);
    out.append(std::move(w));
  }
  // With a and b read but only a written, the result is a's write followed by a verify of b.
  for (auto it = readVersions_.constBegin(); it != readVersions_.constEnd(); ++it) {
    if (written.contains(it.key())) continue;
    out.append(Write::verify(it.key(),
                             it.value() ? Precondition{std::nullopt, *it.value()} : Precondition{false, std::nullopt}));
  }
  return out;
}

}  // namespace dorv::platform::docdb
