// Whom the co-author picker offers: the people the signed-in user follows, in their order, then
// those who follow the user and are not among them; never the user, the route's owner or anybody
// already an author. And the search over the shown names.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace dorv::routes {

// Each id once, the followed order first.
QStringList coAuthorCandidates(const QStringList& following, const QStringList& followers);

// The candidates without the signed-in user and the left-out ids, in candidate order.
QStringList offeredCoAuthors(const QStringList& candidates, const QString& signedInUid, const QSet<QString>& leaveOut);

// The search text as the rows compare it: trimmed and lower-cased.
QString coAuthorSearchKey(const QString& text);
// Whether a row with `shownName` shows for `searchKey` (an empty key shows every row).
bool coAuthorMatches(const QString& shownName, const QString& searchKey);

}  // namespace dorv::routes
