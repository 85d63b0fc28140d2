// The other documents access rules read while one request is judged (a route's rule reads its
// wall, any rule the caller's `roles/{uid}`): each is read from the store once and remembered for
// the rest of the request, so a query of 1,000 routes of one wall reads the wall once. The paths
// read are kept, so that a watch knows which changes must make it judge its documents again.
//
// Lookups read the store as it is, past every rule (a rule decides what it reveals). One object
// serves one request on the store's thread.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "platform/docdb/document.h"

namespace dorv::platform::backend {

class RuleLookups {
 public:
  // Reads one stored document, none when it is missing.
  using Loader = std::function<std::optional<docdb::Document>(const QString& documentPath)>;

  explicit RuleLookups(Loader loader) : loader_(std::move(loader)) {}

  // The document at a path (none when it does not exist); "invalid-argument" for a path that
  // names no document, which makes the asking rule refuse.
  std::optional<docdb::Document> get(const QString& documentPath);

  // The paths looked up since the last call, for a watch that judges with a lookup cache shared
  // by all the watches of one change.
  QSet<QString> takeTouched() { return std::exchange(touched_, {}); }
  // How many documents were read from the store (a path asked again is not read again).
  qint64 loads() const { return loads_; }

 private:
  Loader loader_;
  QHash<QString, std::optional<docdb::Document>> documents_;
  QSet<QString> touched_;
  qint64 loads_ = 0;
};

}  // namespace dorv::platform::backend
