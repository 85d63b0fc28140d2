/*
 * Decides reads by asking the rules about the parent collection first and about the single
 * document only when that is refused. Caller, time and lookups are fixed at construction, and all
 * but the time are held by reference, so they must outlive the judge.
 */
#include "platform/backend/store/read_judge.h"

#include "platform/backend/store/collection_tables.h"

namespace dorv::platform::backend {

ReadJudge::ReadJudge(const AccessRules& rules, const Caller& caller, docdb::Timestamp time, RuleLookups& lookups)
    : rules_(rules), caller_(caller), time_(time), lookups_(lookups) {}

bool ReadJudge::wholeCollection(const QString& collectionPath) {
  // Most queries read one collection: the last answer is kept apart from the table.
  if (hasLast_ && collectionPath == lastPath_) return lastAllowed_;
  // The last answer enters the table only when another path replaces it. For paths A, B, A, the
  // call for B stores A, and the second A is found there without asking the rules again.
  if (hasLast_) whole_.insert(lastPath_, lastAllowed_);
  const bool allowed = lookUp(collectionPath);
  hasLast_ = true;
  lastPath_ = collectionPath;
  lastAllowed_ = allowed;
  return allowed;
}

bool ReadJudge::document(const docdb::Document& d) {
  if (wholeCollection(parentOf(d.path))) return true;
  return rules_.canRead(caller_, d.path, &d, time_, &lookups_);
}

bool ReadJudge::lookUp(const QString& collectionPath) {
  auto it = whole_.constFind(collectionPath);
  if (it != whole_.constEnd()) return it.value();
  return rules_.canReadWholeCollection(caller_, collectionPath);
}

}  // namespace dorv::platform::backend
