// Choosing one of the known walls as a meetup's place: a sheet that lists the walls the user may
// see, favourites first, narrowed by a search of the name and location that ignores accents and
// case; and the place text a chosen wall gives. The sheet only reads.
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "features/walls/domain/wall_entity.h"
#include "platform/async/task.h"

class QWidget;

namespace dorv::invites {

inline constexpr double kPickerInitialFraction = 0.8;
inline constexpr double kPickerMaxFraction = 0.95;

// The trimmed name, then " · " and the trimmed location unless the name already holds it; at most
// 120 UTF-16 units, never splitting a character.
QString wallPlaceText(const walls::WallEntity& wall);

// The walls the sheet lists for a query as typed: those visible to the viewer whose folded name,
// blank and location hold the folded query, favourites first, then by lower-cased name.
QList<walls::WallEntity> wallPlaceChoices(const QList<walls::WallEntity>& walls, const QString& query,
                                          const QSet<QString>& favourites, bool adminMode,
                                          const std::optional<QString>& uid);

// Opens the sheet; the chosen wall, or none when it was closed without one.
platform::async::Task<std::optional<walls::WallEntity>> showWallPlacePicker(QWidget* context);

}  // namespace dorv::invites
