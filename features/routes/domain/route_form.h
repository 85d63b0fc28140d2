// The logic of the create and edit route forms as plain functions over values: moving holds
// between photos, the crop that changes nothing, the refusal the save line shows, the text that
// tells whether an edit changed anything, when a new route object refills the edit form, the grade
// and tags a stored route opens with, the feet rule switches and the routes the saves write. The
// form's state that both screens hold is RouteFormState (domain/editor/route_form_state.h).
//
//   form.points = pointsWithoutPhoto(form.points, current);            // photo removed
//   const ClimbingRoute local = editedRoute(screenRoute, fields);      // what the edit job writes
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/routes/domain/climbing_route.h"
#include "features/routes/domain/hold_tool_choice.h"

namespace dorv::routes {

// The stored tag keys the forms offer, in the order of their chips.
const QStringList& routeFormTagKeys();

// The holds of photo `photoIndex` dropped and those of later photos moved down by one.
QList<RoutePoint> pointsWithoutPhoto(const QList<RoutePoint>& points, int photoIndex);
// The current photo after one of `countAfter` photos was removed at `removed`: the same index
// clamped to the remaining photos, 0 when none remains.
int photoIndexAfterRemoval(int removed, int countAfter);

// Whether the chosen crop changes nothing: a first crop (no earlier rectangle) that keeps the
// whole photo, or a re-crop that chose the earlier rectangle again.
bool cropChangesNothing(const CropRect& chosen, const std::optional<CropRect>& earlier);

// The refusals of a save, as the error line names them.
enum class RouteFormRefusal { needName, needTag, checkFields, needPhoto };
// The create form's line when the name's check failed: no name, then no tag, then the generic
// line while a photo is there, else the missing photo.
RouteFormRefusal createValidationRefusal(const QString& name, const QStringList& tags, int photoCount);
// The edit form's: no name, then the generic line when tags are chosen, else the missing tag.
RouteFormRefusal editValidationRefusal(const QString& name, const QStringList& tags);

// What the edit form's unsaved-changes check compares. The sector, the co-author names, the
// author and the holds' outlines are left out on purpose: changing only those asks nothing.
struct RouteFormSnapshotInput {
  QString name;
  QString description;
  QString grade;
  QList<RoutePoint> points;
  QStringList existingUrls;
  int newPhotoCount = 0;
  QStringList tags;
  QStringList coAuthorIds;
  bool noMatching = false, allFeet = false, campus = false;
  std::optional<QDateTime> routeDate;
  std::optional<double> mapX, mapY;
};
// One text of the fields, ";"-separated; coordinates with four decimals.
QString routeFormSnapshot(const RouteFormSnapshotInput& input);

// Whether the edit form is filled again when it is given `next` after `previous`. The lists count
// as changed when they are other list objects (a route read again always is), values by value.
bool routeNeedsRefill(const ClimbingRoute& previous, const ClimbingRoute& next);

// The tags a stored route opens with: a generated route without the generator tag gets it first.
QStringList tagsForEdit(const ClimbingRoute& route);

// The scale and grade a stored grade opens with: the V scale only for exactly "V0".."V17"; a
// grade that is no chip of its scale converted; "?" when even that is no chip.
struct FormGrade {
  bool useV = false;
  QString grade;
  bool operator==(const FormGrade&) const = default;
};
FormGrade gradeForEdit(const QString& stored);
// The chips of a scale: "?" and the scale's grades.
QStringList gradeChips(bool useV);

// The two rule switches that exclude each other: switching one on switches the other off.
struct FeetRules {
  bool allFeet = false, campus = false;
  FeetRules withAllFeet(bool on) const { return {on, on ? false : campus}; }
  FeetRules withCampus(bool on) const { return {on ? false : allFeet, on}; }
  bool operator==(const FeetRules&) const = default;
};

// The three rule switches of the forms: no matching, all feet and campus (the last two exclude
// each other).
struct RuleSwitches {
  bool noMatching = false;
  FeetRules feet;
  bool operator==(const RuleSwitches&) const = default;
};

// What both forms hand to their save: the fields the climber fills in and the author.
struct RouteFormFields {
  QString name;
  QString grade;
  QString description;
  QList<RoutePoint> points;
  QStringList tags;
  QStringList coAuthorIds, coAuthorNames;
  bool noMatching = false, allFeet = false, campus = false;
  std::optional<QDateTime> routeDate;
  std::optional<double> mapX, mapY;
  QString creatorId, creatorName;
  std::optional<QString> sectorId, sectorName;
};

// The create form's fields that go into the new route.
struct CreateRouteFields : RouteFormFields {
  QString wallId;
  QDateTime createdAt;
  bool hidden = false;
  bool wallHidden = false;
};
// The route the create job writes: no id and no photos yet (the job gives both), trimmed texts, a
// blank description none, hidden when asked or when the wall is hidden.
ClimbingRoute newRouteFromForm(const CreateRouteFields& fields);

// The edit form's fields that replace the route's.
struct EditRouteFields : RouteFormFields {
  QStringList existingUrls;
};
// `base` with the form's fields: a blank description removes it, no date clears the date, a
// missing map coordinate and a missing sector keep the stored ones.
ClimbingRoute editedRoute(const ClimbingRoute& base, const EditRouteFields& fields);

}  // namespace dorv::routes
