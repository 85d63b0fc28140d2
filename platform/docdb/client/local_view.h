// The local view of documents: the server's copy of each document the client has seen (with the
// server time it was read at) and, on top of it, the signed-in user's pending writes in the order
// they were made (latency compensation). A pending server timestamp reads as its marker, and the
// value it replaced is kept for the "previous" behaviour.
//
// Runs on the engine's thread (the UI thread).
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

#include "platform/docdb/client/snapshots.h"
#include "platform/docdb/document.h"

namespace dorv::platform::docdb {

class WriteQueue;

// Copies of one state share their data; only real changes need the deep comparison.
bool sameFields(const Map& a, const Map& b);
bool sameLocal(const LocalDocument& a, const LocalDocument& b);

class LocalView {
 public:
  explicit LocalView(const WriteQueue& pending) : pending_(pending) {}

  // Takes the server's state of a document unless a newer one is known; true when it changed.
  bool applyRemote(const QString& path, std::optional<Document> document, Timestamp version);
  // The view holds this state (or a newer one) already: applyRemote would change nothing.
  bool holds(const QString& path, const std::optional<Document>& document, Timestamp version) const;
  // The document as the signed-in user sees it; `known` says whether the client knows its state.
  std::optional<LocalDocument> view(const QString& path, bool* known) const;
  std::optional<LocalDocument> view(const QString& path) const {
    bool known = false;
    return view(path, &known);
  }
  // The server's copy of the document is known (existing or not).
  bool hasRemote(const QString& path) const { return remote_.contains(path); }
  // Grows the table in one go ahead of many documents.
  void reserve(qsizetype more) { remote_.reserve(remote_.size() + more); }

 private:
  struct RemoteEntry {
    std::optional<Document> document;
    Timestamp version;
  };

  const WriteQueue& pending_;
  QHash<QString, RemoteEntry> remote_;
};

}  // namespace dorv::platform::docdb
