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

// A file below competitions/{compId}/ is read by whoever may read the competition (a draft is its
// team's), one below competitions/{compId}/boulders/{boulderId}/ only by whoever may also read the
// boulder: the store's read rules of those documents judge, as they judge a get of them. The
// photos a deleted competition leaves are those of the routes made of its boulders, read by every
// signed-in climber as those routes are.
bool mayReadCompetitionFile(const files::StorageRequest& r) {
  if (r.segments.size() < 2 || r.segments.at(1).isEmpty()) return false;
  const QString comp = QStringLiteral("competitions/") + r.segments.at(1);
  if (!r.get(comp)) return true;
  if (!r.mayReadDocument(comp)) return false;
  if (r.segments.size() >= 4 && r.segments.at(2) == QLatin1String("boulders") && !r.segments.at(3).isEmpty())
    return r.mayReadDocument(comp + QStringLiteral("/boulders/") + r.segments.at(3));
  return true;
}

}  // namespace

void addCompetitionStorageRules(files::StorageRules& rules) {
  rules.allowWrite(QStringLiteral("competitions"), &mayWriteCompetitionFile);
  rules.allowRead(QStringLiteral("competitions"), &mayReadCompetitionFile);
  // A competition's document carries its photos' URLs to whoever could read it once: a download
  // follows the competition's read rule as it is now.
  rules.guardDownloads(QStringLiteral("competitions"));
}

}  // namespace dorv::competitions
