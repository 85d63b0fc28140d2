/*
 * Merges followed people and followers into one list without repeats, filters out those who must
 * not be offered, and matches the rest against a search text.
 */
#include "features/routes/domain/co_author_candidates.h"

namespace dorv::routes {

QStringList coAuthorCandidates(const QStringList& following, const QStringList& followers) {
  QStringList out;
  QSet<QString> seen;
  // Following a, b with followers b, c gives a, b, c.
  for (const QStringList* list : {&following, &followers})
    for (const QString& id : *list)
      if (!seen.contains(id)) {
        seen.insert(id);
        out.append(id);
      }
  return out;
}

QStringList offeredCoAuthors(const QStringList& candidates, const QString& signedInUid, const QSet<QString>& leaveOut) {
  QStringList out;
  for (const QString& id : candidates)
    if (id != signedInUid && !leaveOut.contains(id)) out.append(id);
  return out;
}

QString coAuthorSearchKey(const QString& text) { return text.trimmed().toLower(); }

// Only the name is lower-cased here, so the key must come from coAuthorSearchKey.
bool coAuthorMatches(const QString& shownName, const QString& searchKey) {
  return searchKey.isEmpty() || shownName.toLower().contains(searchKey);
}

}  // namespace dorv::routes
