// The authors of a route as the lists show them: the creator first, then the co-authors in their
// stored order; their first names joined into one line, as many as fit.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "core/utils/name_utils.h"

namespace dorv::routes {

struct ClimbingRoute;

// The creator (when its id or name is not empty), then every co-author with its name (empty when
// the names run out).
QList<core::AuthorRef> authorsOf(const ClimbingRoute& route);
QList<core::AuthorRef> authorsFrom(const QStringList& coAuthorIds, const QStringList& coAuthorNames,
                                   const QString& creatorId, const QString& creatorName);

// The first word of the capitalised name.
QString firstName(const QString& name);

// "Peter, Jana and Eva"; with fewer than all shown, "Peter, Jana" and the text `more` gives for the
// number left out (which brings its own conjunction).
QString composeAuthors(const QStringList& names, const QString& andWord, const std::function<QString(int)>& more,
                       int limit);

// How many of `count` names to show: from all of them down while the line is wider than the room
// (or its width is not a number), never fewer than one.
int namesThatFit(int count, const std::function<double(int)>& widthFor, double available);

}  // namespace dorv::routes
