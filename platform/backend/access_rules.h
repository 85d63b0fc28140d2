// The access rules of the backend: C++ functions per path pattern that judge each read and write a
// client makes. A request is allowed when any matching rule allows it and refused when none matches.
//
// Reads are judged per document (the rule sees the stored document, or none when it is missing), or
// for a whole collection at once (a rule that does not look at the document, which lets the store
// answer limits and counts inside SQLite). Writes are judged per document with its state before the
// batch and after the whole batch, the request time, and every other document before and after.
#pragma once

#include <QList>
#include <functional>
#include <optional>

#include "platform/backend/caller.h"
#include "platform/backend/path_pattern.h"
#include "platform/docdb/document.h"

namespace dorv::platform::backend {

using docdb::Document;
using docdb::Timestamp;

struct ReadRequest {
  const Caller& caller;
  QString path;
  PathParams params;
  const Document* resource;  // nullptr when the document does not exist
  Timestamp time;
};

enum class WriteOp { Create, Update, Delete };

struct WriteRequest {
  const Caller& caller;
  QString path;
  PathParams params;
  WriteOp op;
  const std::optional<Document>& before;  // before the batch
  const std::optional<Document>& after;   // after the whole batch (times included)
  Timestamp time;                         // the request's server time (the commit time)
  std::function<std::optional<Document>(const QString&)> getBefore;  // any document before the batch
  std::function<std::optional<Document>(const QString&)> getAfter;   // any document after the batch
};

class AccessRules {
 public:
  using ReadRule = std::function<bool(const ReadRequest&)>;
  using CollectionReadRule = std::function<bool(const Caller&, const PathParams&)>;
  using WriteRule = std::function<bool(const WriteRequest&)>;

  // A rule for the documents matching a document pattern ("walls/{wallId}").
  void allowRead(const QString& documentPattern, ReadRule rule);
  // A rule for every document of the collections matching a collection pattern ("walls", "{c=**}").
  void allowReadCollection(const QString& collectionPattern, CollectionReadRule rule);
  void allowWrite(const QString& documentPattern, WriteRule rule);

  // Whether the caller may read every document of a collection without looking at them.
  bool canReadWholeCollection(const Caller& caller, const QString& collectionPath) const;
  // Whether any per-document read rule could apply below this collection.
  bool hasDocumentReadRules(const QString& collectionPath) const;
  bool canRead(const Caller& caller, const QString& documentPath, const Document* resource, Timestamp time) const;
  bool canWrite(const WriteRequest& request) const;

  // Signed-in users read everything; a user writes only the per-user documents `users/{uid}` and
  // everything below them. Each collection's own rules are added next to its feature.
  static AccessRules defaults();

 private:
  struct ReadEntry {
    PathPattern pattern;
    ReadRule rule;
  };
  struct CollectionEntry {
    PathPattern pattern;
    CollectionReadRule rule;
  };
  struct WriteEntry {
    PathPattern pattern;
    WriteRule rule;
  };
  // The collection rules matching a collection path, with their captured segments: matching
  // patterns is the costly part of judging a query, and the answer depends on the path alone.
  const QList<std::pair<qsizetype, PathParams>>& collectionRulesFor(const QString& collectionPath) const;

  QList<ReadEntry> reads_;
  QList<CollectionEntry> collectionReads_;
  mutable QHash<QString, QList<std::pair<qsizetype, PathParams>>> collectionMatches_;
  QList<WriteEntry> writes_;
};

}  // namespace dorv::platform::backend
