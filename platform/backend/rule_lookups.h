// The other documents access rules read while one request is judged (a route's rule reads its
// wall, any rule the caller's `roles/{uid}`): each is read from the store once and remembered for
// the rest of the request, so a query of 1,000 routes of one wall reads the wall once. The paths
// read are kept, so that a watch knows which changes must make it judge its documents again.
//
// Lookups read the store as it is, past every rule (a rule decides what it reveals). One object
// serves one request on the store's thread.
#pragma once

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <unordered_map>

#include "platform/docdb/document.h"

namespace dorv::platform::backend {

class RuleLookups {
 public:
  // Reads one stored document, none when it is missing.
  using Loader = std::function<std::optional<docdb::Document>(const QString& documentPath)>;

  explicit RuleLookups(Loader loader) : loader_(std::move(loader)) {}

  // The document at a path (none when it does not exist), valid while this object lives;
  // "invalid-argument" for a path that names no document, which makes the asking rule refuse.
  const std::optional<docdb::Document>& get(const QString& documentPath);

  // The paths looked up since the last call, for a watch that judges with a lookup cache shared
  // by all the watches of one change.
  QSet<QString> takeTouched();
  // How many documents were read from the store (a path asked again is not read again).
  qint64 loads() const { return loads_; }

 private:
  struct Entry {
    std::optional<docdb::Document> document;
    quint64 touchedIn = 0;  // the round of takeTouched() that last saw it asked for
  };
  struct Hash {
    size_t operator()(const QString& s) const noexcept { return qHash(s); }
  };
  Loader loader_;
  // Node-based, so that the references get() hands out survive later lookups.
  std::unordered_map<QString, Entry, Hash> documents_;
  QList<QString> touched_;
  quint64 round_ = 1;
  qint64 loads_ = 0;
};

}  // namespace dorv::platform::backend
