/*
 * Turns a route's creator and co-authors into one ordered list and shortens it to a line of first
 * names. namesThatFit gives the count that composeAuthors takes as its limit.
 */
#include "features/routes/domain/authors.h"

#include <cmath>

#include "features/routes/domain/climbing_route.h"

namespace dorv::routes {

QList<core::AuthorRef> authorsFrom(const QStringList& coAuthorIds, const QStringList& coAuthorNames,
                                   const QString& creatorId, const QString& creatorName) {
  QList<core::AuthorRef> out;
  if (!creatorId.isEmpty() || !creatorName.isEmpty()) out.append({creatorId, creatorName});
  // value(i) gives an empty name past the end, where operator[] would be out of range.
  for (qsizetype i = 0; i < coAuthorIds.size(); ++i) out.append({coAuthorIds[i], coAuthorNames.value(i)});
  return out;
}

QList<core::AuthorRef> authorsOf(const ClimbingRoute& route) {
  return authorsFrom(route.coAuthorIds, route.coAuthorNames, route.creatorId, route.creatorName);
}

QString firstName(const QString& name) {
  const QString full = core::capitalizeName(name);
  const qsizetype blank = full.indexOf(QLatin1Char(' '));
  return blank < 0 ? full : full.left(blank);
}

QString composeAuthors(const QStringList& names, const QString& andWord, const std::function<QString(int)>& more,
                       int limit) {
  // The max is needed because mid() takes a negative length as "to the end". With Peter, Jana, Eva
  // and limit 2, the result is "Peter, Jana " followed by more(1).
  const QStringList shown = names.mid(0, std::max(0, limit));
  if (shown.size() < names.size())
    return shown.join(QStringLiteral(", ")) + QLatin1Char(' ') + more(int(names.size() - shown.size()));
  if (shown.isEmpty()) return {};
  if (shown.size() == 1) return shown.first();
  return shown.mid(0, shown.size() - 1).join(QStringLiteral(", ")) + QLatin1Char(' ') + andWord + QLatin1Char(' ') +
         shown.last();
}

int namesThatFit(int count, const std::function<double(int)>& widthFor, double available) {
  int n = count;
  while (n > 1) {
    const double w = widthFor(n);
    // A NaN width counts as too wide. One name is returned even if it does not fit, and also for a
    // count of zero.
    if (!std::isnan(w) && w <= available) break;
    --n;
  }
  return std::max(1, n);
}

}  // namespace dorv::routes
