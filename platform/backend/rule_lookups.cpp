#include "platform/backend/rule_lookups.h"

#include "platform/docdb/path.h"

namespace dorv::platform::backend {

const std::optional<docdb::Document>& RuleLookups::get(const QString& documentPath) {
  auto it = documents_.find(documentPath);
  if (it == documents_.end()) {
    docdb::validateDocumentPath(documentPath);
    ++loads_;
    it = documents_.emplace(documentPath, Entry{loader_(documentPath), 0}).first;
  }
  // A rule asks for the same document once per judged document: only the first ask of a round
  // is noted.
  if (it->second.touchedIn != round_) {
    it->second.touchedIn = round_;
    touched_.append(documentPath);
  }
  return it->second.document;
}

QSet<QString> RuleLookups::takeTouched() {
  ++round_;
  QSet<QString> touched(touched_.cbegin(), touched_.cend());
  touched_.clear();
  return touched;
}

}  // namespace dorv::platform::backend
