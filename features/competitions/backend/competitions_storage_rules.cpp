#include "features/competitions/backend/competitions_storage_rules.h"

#include "platform/docdb/document.h"

namespace dorv::competitions {

namespace {

namespace files = platform::backend::files;
using platform::docdb::Document;
using platform::docdb::Value;
using platform::docdb::ValueType;

bool storageTeamMember(const files::StorageRequest& r, const std::optional<Document>& comp) {
  if (!comp) return false;
  if (comp->data.value(QStringLiteral("creatorId")) == Value(r.uid)) return true;
  const Value coAuthors = comp->data.value(QStringLiteral("coAuthorIds"));
  if (coAuthors.type() == ValueType::Array && coAuthors.toArray().contains(Value(r.uid))) return true;
  const std::optional<Document>& role = r.get(QStringLiteral("roles/") + r.uid);
  return role && role->data.value(QStringLiteral("role")) == Value(QStringLiteral("admin"));
}

bool mayWriteCompetitionFile(const files::StorageRequest& r) {
  // competitions/{id}/{file...}: never the competition's folder itself.
  if (r.segments.size() < 3 || r.segments.at(1).isEmpty()) return false;
  // Judged without documents (the early check of an upload), only the folder's form counts.
  if (!r.documents) return true;
  return storageTeamMember(r, r.get(QStringLiteral("competitions/") + r.segments.at(1)));
}

}  // namespace

void addCompetitionStorageRules(files::StorageRules& rules) {
  rules.allowWrite(QStringLiteral("competitions"), &mayWriteCompetitionFile);
}

}  // namespace dorv::competitions
