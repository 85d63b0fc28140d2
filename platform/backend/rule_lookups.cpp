#include "platform/backend/rule_lookups.h"

#include "platform/docdb/path.h"

namespace dorv::platform::backend {

std::optional<docdb::Document> RuleLookups::get(const QString& documentPath) {
  auto it = documents_.constFind(documentPath);
  if (it != documents_.constEnd()) {
    touched_.insert(documentPath);
    return it.value();
  }
  docdb::validateDocumentPath(documentPath);
  touched_.insert(documentPath);
  ++loads_;
  std::optional<docdb::Document> document = loader_(documentPath);
  documents_.insert(documentPath, document);
  return document;
}

}  // namespace dorv::platform::backend
