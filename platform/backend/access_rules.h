// The access rules of the backend: C++ functions per path pattern that judge each read and write a
// client makes. A request is allowed when any matching rule allows it and refused when none matches.
//
// Reads are judged per document (the rule sees the stored document, or none when it is missing, and
// may look up other documents of the store: each is read once per request, see rule_lookups.h), or
// for a whole collection at once (a rule that does not look at the document, which lets the store
// answer limits and counts inside SQLite). Writes are judged per document with its state before the
// batch and after the whole batch, the request time, every other document before and after, and
// the list of every write of the batch (so that one stamp admits one creation, and a counter is
// checked against all the creations it counts).
#pragma once

#include <QList>
#include <functional>
#include <optional>

#include "platform/backend/caller.h"
#include "platform/backend/path_pattern.h"
#include "platform/backend/rule_lookups.h"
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
  RuleLookups* lookups = nullptr;  // the request's reads of other documents; none: a rule that asks refuses

  // Another document of the store as it is now, none when it does not exist; read once per request
  // and valid for the length of it.
  const std::optional<Document>& get(const QString& documentPath) const;
};

enum class WriteOp { Create, Update, Delete };

// One document a batch changes, as the write rules see it.
struct BatchWrite {
  QString path;
  QStringList segments;  // of the path, for matching patterns
  WriteOp op;
  std::optional<Document> before;  // before the batch
  std::optional<Document> after;   // after the whole batch
};

struct WriteRequest {
  const Caller& caller;
  QString path;
  PathParams params;
  WriteOp op;
  const std::optional<Document>& before;                             // before the batch
  const std::optional<Document>& after;                              // after the whole batch (times included)
  Timestamp time;                                                    // the request's server time (the commit time)
  std::function<std::optional<Document>(const QString&)> getBefore;  // any document before the batch
  std::function<std::optional<Document>(const QString&)> getAfter;   // any document after the batch
  // Every document the batch changes (this one included), in the order they were first written.
  const QList<BatchWrite>* batch = nullptr;
  // The pattern of the rule being asked ("walls/{wallId}/routes/{routeId}"); set by canWrite.
  const PathPattern* pattern = nullptr;

  // The writes of the batch to documents the pattern matches (this one included when it does).
  QList<const BatchWrite*> batchWritesTo(const PathPattern& documentPattern) const;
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

  // Takes the collections matching `collectionPattern` out of the default "signed-in users read
  // everything" rule: only rules added for them (and the backend) may read them. For collections
  // that hold what no other user may see (crash reports, analytics batches, rate-limit stamps).
  void keepPrivate(const QString& collectionPattern);

  // Whether the caller may read every document of a collection without looking at them.
  bool canReadWholeCollection(const Caller& caller, const QString& collectionPath) const;
  // Whether any per-document read rule could apply below this collection.
  bool hasDocumentReadRules(const QString& collectionPath) const;
  // `lookups` serves the rules' reads of other documents (none: rules that read one refuse).
  bool canRead(const Caller& caller, const QString& documentPath, const Document* resource, Timestamp time,
               RuleLookups* lookups = nullptr) const;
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
    bool isDefault = false;  // the signed-in default, which private collections are not under
  };
  bool isPrivate(const QString& collectionPath) const;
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
  QList<PathPattern> private_;
};

}  // namespace dorv::platform::backend
