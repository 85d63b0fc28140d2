// The state of a route form (RouteFormState) that the create and edit screens hold and change
// through its operations, over the plain functions of the form's logic (domain/route_form.h).
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/routes/domain/climbing_route.h"
#include "features/routes/domain/hold_tool_choice.h"
#include "features/routes/domain/route_form.h"
#include "features/routes/domain/editor/photo_holds.h"
#include "features/walls/domain/wall_entity.h"

namespace dorv::routes::editor {

// What a route form holds besides its two texts (name and description, which stay in their
// fields): its photos with their holds (PhotoHolds), the names of the picked files, the hold tool,
// the grade in its scale, the sector, tags, rules, date, start position and co-authors. The create
// and edit screens hold one each; the operations keep its parts in step (a removed photo takes its
// holds along).
struct RouteFormState : PhotoHolds {
  QHash<QString, QString> newPhotoNames;  // picked file -> the name the user knows it by
  HoldToolChoice tools;
  QString grade = QStringLiteral("6A");
  bool useV = false;
  bool showUnknownNote = false;
  std::optional<walls::WallSector> sector;
  bool sectorInitialised = false;
  QStringList tags;
  RuleSwitches rules;
  std::optional<QDateTime> routeDate;
  std::optional<double> mapX, mapY;
  QStringList coAuthorIds, coAuthorNames;

  // "url:..." or "file:..." of the current photo, empty without one.
  QString currentPhotoKey() const;
  // Appends a picked file unless the form is full (false then); the name is the one the user knows
  // it by (none: the path's). `makeCurrent`: the new photo becomes the current one.
  bool addPhotoFile(const QString& path, const QString& name, bool makeCurrent);

  // The grade chosen; the unknown-grade note shows for "?".
  void chooseGrade(const QString& chosen);
  // The scale switched: the grade goes to its equivalent in the other scale.
  void switchScale(bool toV);
  bool unknownNoteShown() const;

  // Fills a stored route's values in, as the edit form opens with them; the hold tool keeps its
  // type and goes to the medium size.
  void refillFrom(const ClimbingRoute& route);
  // The form's part of the fields a save passes on (all but the texts and the author).
  void fill(RouteFormFields& fields) const;
  // The form's part of what the edit form's unsaved-changes check compares.
  void fill(RouteFormSnapshotInput& input) const;
};

}  // namespace dorv::routes::editor
