#include "platform/docdb/client/local_view.h"

#include "platform/docdb/client/write_queue.h"
#include "platform/docdb/write.h"

namespace dorv::platform::docdb {

namespace {

// The same server write of a document: an update time is the server's commit time, later with
// every commit, so one update time is one state.
bool sameStamp(const std::optional<Document>& a, const std::optional<Document>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->updateTime.micros != 0 && a->updateTime == b->updateTime && a->createTime == b->createTime;
}

// A document read again (a later answer of the server, the cache's copy) is usually the state
// held: its stamp says so without comparing the fields.
bool sameDocument(const std::optional<Document>& a, const std::optional<Document>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (sameStamp(a, b)) return true;
  return a->updateTime == b->updateTime && a->createTime == b->createTime && sameFields(a->data, b->data);
}

// Records, for each field this write set to its pending server timestamp, the value it replaced.
void collectPrevious(const Map& fields, const FieldPath& prefix, Timestamp marker, const std::optional<Map>& before,
                     std::shared_ptr<const QHash<QString, Value>>& previous) {
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const FieldPath path = prefix.isEmpty() ? FieldPath(QStringList{it.key()}) : prefix.child(it.key());
    const Value& v = it.value();
    if (v.type() == ValueType::Map) {
      collectPrevious(v.toMap(), path, marker, before, previous);
    } else if (v.type() == ValueType::Timestamp && v.toTimestamp() == marker) {
      const std::optional<Value> old = before ? fieldValue(*before, path) : std::nullopt;
      if (old && isPendingTimestamp(*old)) continue;  // an earlier pending write already recorded it
      auto copy = std::make_shared<QHash<QString, Value>>(previous ? *previous : QHash<QString, Value>());
      if (old)
        copy->insert(path.canonical(), *old);
      else
        copy->remove(path.canonical());
      previous = std::move(copy);
    }
  }
}

}  // namespace

bool sameFields(const Map& a, const Map& b) { return a.isSharedWith(b) || Value(a).identical(Value(b)); }

bool sameLocal(const LocalDocument& a, const LocalDocument& b) { return sameFields(a.document.data, b.document.data); }

bool LocalView::applyRemote(const QString& path, std::optional<Document> document, Timestamp version) {
  auto it = remote_.find(path);
  if (it != remote_.end()) {
    if (it->version > version) return false;
    // The state read at the same server time is the one held (the cache gives back what the server
    // sent): its fields need no comparing.
    if (it->version == version && sameStamp(it->document, document)) return false;
    if (sameDocument(it->document, document)) {
      it->version = version;
      return false;
    }
    it->document = std::move(document);
    it->version = version;
    return true;
  }
  remote_.insert(path, RemoteEntry{std::move(document), version});
  return true;
}

bool LocalView::holds(const QString& path, const std::optional<Document>& document, Timestamp version) const {
  auto it = remote_.constFind(path);
  if (it == remote_.constEnd()) return false;
  return it->version > version || (it->version == version && sameStamp(it->document, document));
}

std::optional<LocalDocument> LocalView::view(const QString& path, bool* known) const {
  auto it = remote_.constFind(path);
  bool baseKnown = it != remote_.constEnd();
  std::optional<Document> doc = baseKnown ? it->document : std::nullopt;
  if (!pending_.hasPending(path)) {
    *known = baseKnown;
    if (!doc) return std::nullopt;
    return LocalDocument{std::move(*doc), false, nullptr};
  }
  bool pending = false;
  std::shared_ptr<const QHash<QString, Value>> previous;
  for (const PendingBatch& b : pending_.batches()) {
    if (b.uid != pending_.uid()) continue;
    const Timestamp marker{kPendingTimestampBase + b.localTime.micros};
    for (const Write& w : b.writes) {
      if (w.path != path || w.kind == WriteKind::Verify) continue;
      pending = true;
      if (w.kind == WriteKind::Delete) {
        doc.reset();
        baseKnown = true;
        continue;
      }
      const bool replaces = w.kind == WriteKind::Set && w.merge == MergeMode::None;
      // A partial write of a document the client has not seen shows once the document is known.
      if (!baseKnown && !replaces) continue;
      // The server refuses an update of a missing document; locally it changes nothing.
      if (w.kind == WriteKind::Update && !doc) continue;
      const std::optional<Map> before = doc ? std::optional<Map>(doc->data) : std::nullopt;
      std::optional<Map> fields = applyWrite(w, before, marker);
      if (!fields) continue;
      collectPrevious(*fields, FieldPath(), marker, before, previous);
      const Timestamp created = doc ? doc->createTime : Timestamp{};
      const Timestamp updated = doc ? doc->updateTime : Timestamp{};
      doc = Document{path, std::move(*fields), created, updated};
      baseKnown = true;
    }
  }
  *known = baseKnown;
  if (!doc) return std::nullopt;
  return LocalDocument{std::move(*doc), pending, std::move(previous)};
}

}  // namespace dorv::platform::docdb
