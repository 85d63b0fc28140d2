// How often each route tag occurs among a climber's sent routes, and the holds a route's
// thumbnail draws.
//
//   const QList<std::pair<QString, int>> counts = countSentTags({{"Crimp"}, {"Crimp", "✨"}});
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

#include "features/routes/domain/climbing_route.h"
#include "platform/docdb/value.h"

namespace dorv::profile {

// The generator's tag, which the counts skip (also with blanks around it).
inline const QString kGeneratorTag = QStringLiteral("\u2728");

// Tag -> count, in the order each tag is first met; tags are kept as stored (case and blanks), the
// generator tag is skipped and a route that carries a tag twice counts it twice.
QList<std::pair<QString, int>> countSentTags(const QList<QStringList>& tagsPerSend);

// The holds on a route's first photo from the raw "points" value: entries that are not maps are
// skipped; anything but a list gives none.
QList<routes::RoutePoint> safeThumbnailPoints(const platform::docdb::Value& points);

}  // namespace dorv::profile
