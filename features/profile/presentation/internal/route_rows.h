// What the profile's rows of sends and of projects share: the attempts text and the route's
// thumbnail with its placeholder.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include "features/routes/domain/climbing_route.h"

namespace dorv::profile::internal {

// "1 attempt", "3 attempts", in the language of the widget.
QString attemptsLabel(const QWidget* context, qint64 attempts);

// The brand blue of icons on its own faint tint: the fixed blue in the light theme, the theme's
// accent in the dark one, where the fixed blue falls under 3:1 on a dark card.
QColor brandIconColour(const QWidget* context);

// A square thumbnail of the route's first photo with its holds, or the icon on a faint brand-blue
// tint while there is no photo.
QWidget* routeThumb(const std::optional<QString>& image, const QList<routes::RoutePoint>& holds, int size,
                    int decodeWidth, const QString& placeholderIcon, int iconSize, const QWidget* context);

// The fill of a flash's grade badge: the light theme's warning in both themes, which keeps the
// white grade at 4.5:1 (the dark theme's lighter warning does not).
QColor flashBadgeFill();

// A square badge with the grade in the user's scale, in white.
QWidget* gradeBadge(const QString& grade, const QColor& fill, QWidget* context);

}  // namespace dorv::profile::internal
