// The boundary between the database client and the server: requests (get, query, count, commit)
// and watches that push changes of a document or a query result. Each call carries the caller's ID
// token; the server verifies it. Results arrive on the client's thread. The in-process transport
// over the embedded backend is the default; a network one can stand behind the same interface.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/stream.h"
#include "platform/async/task.h"
#include "platform/docdb/document.h"
#include "platform/docdb/query.h"
#include "platform/docdb/write.h"

namespace dorv::platform::docdb {

struct DocumentResponse {
  std::optional<Document> document;  // nothing: the document does not exist
  Timestamp readTime;
};

struct QueryResponse {
  std::vector<Document> documents;
  Timestamp readTime;
};

struct CommitResponse {
  CommitResult result;
  // The state after the commit of each written document the caller may read (nothing: deleted),
  // so the client can drop its pending overlay without the document flickering back.
  std::vector<std::pair<QString, std::optional<Document>>> documents;
};

// What a watch follows: one document, or the result of a query.
struct WatchTarget {
  QString documentPath;        // set for a document watch
  std::optional<Query> query;  // set for a query watch
};

struct WatchEvent {
  enum class Kind {
    Reset,    // the whole current state: `documents` is the full result (a missing document: empty)
    Changes,  // what changed since the last event
    Error,    // the watch ended with `error`
  };
  Kind kind = Kind::Reset;
  std::vector<Document> documents;  // new or changed members
  QStringList removed;              // left the result but may still exist
  QStringList deleted;              // no longer exist
  Timestamp readTime;               // the state is the server's as of this time
  std::exception_ptr error;
};

using WatchId = quint64;

class Transport {
 public:
  // Events are shared, never copied on the way: a full answer may hold thousands of documents, and
  // the receiver keeps it while it takes it in over several turns.
  using WatchCallback = std::function<void(const std::shared_ptr<const WatchEvent>&)>;

  virtual ~Transport() = default;

  // Requests fail with the server's DocdbError, or "unavailable" when the server cannot be reached.
  virtual async::Task<DocumentResponse> getDocument(const QString& idToken, const QString& path) = 0;
  virtual async::Task<QueryResponse> runQuery(const QString& idToken, const Query& query) = 0;
  virtual async::Task<qint64> count(const QString& idToken, const Query& query) = 0;
  // `batchKey` names a queued batch (empty: none); the server applies a batch of one key once and
  // answers a repeated one with the first commit's result, so a batch whose answer was lost can be
  // sent again.
  virtual async::Task<CommitResponse> commit(const QString& idToken, const QList<Write>& writes,
                                             const QString& batchKey) = 0;

  // Starts a watch; the first event is a Reset. A lost connection ends every watch silently (the
  // client learns it from connectionChanges and watches again when the connection is back).
  virtual WatchId watch(const QString& idToken, const WatchTarget& target, WatchCallback onEvent) = 0;
  virtual void unwatch(WatchId id) = 0;

  virtual bool isConnected() const = 0;
  // The connection state each time it changes; a broadcast stream.
  virtual async::Stream<bool> connectionChanges() = 0;
};

}  // namespace dorv::platform::docdb
