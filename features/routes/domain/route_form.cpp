/*
 * Holds the rules behind the forms that create and edit a route, apart from any view. tagsForEdit
 * and gradeForEdit prepare stored values for the form, routeFormSnapshot reduces the form's state
 * to a comparable string, and routeNeedsRefill compares two versions of a route. newRouteFromForm
 * and editedRoute go the other way and build a route from the form's fields. The functions return
 * new values and leave their arguments unchanged.
 */
#include "features/routes/domain/route_form.h"

#include <algorithm>
#include <cmath>

#include "core/constants/grade_scales.h"
#include "core/utils/grade_levels.h"
#include "core/utils/route_tag_utils.h"

namespace dorv::routes {

// The list is built on the first call and shared afterwards, so the returned reference stays
// valid.
const QStringList& routeFormTagKeys() {
  static const QStringList keys = {QStringLiteral("Previs"), QStringLiteral("Crimp"),  QStringLiteral("Madlo"),
                                   QStringLiteral("Sloper"), QStringLiteral("Mantel"), QStringLiteral("Dynamické"),
                                   QStringLiteral("Pinch"),  QStringLiteral("Pocket"), QStringLiteral("Práca nôh")};
  return keys;
}

QList<RoutePoint> pointsWithoutPhoto(const QList<RoutePoint>& points, int photoIndex) {
  QList<RoutePoint> next;
  // Taken by value, so that lowering the index does not touch the caller's list.
  for (RoutePoint p : points) {
    if (p.photoIndex == photoIndex) continue;
    // Later photos move up by one: after removing photo 1, the holds of photo 2 belong to photo 1.
    if (p.photoIndex > photoIndex) --p.photoIndex;
    next.append(p);
  }
  return next;
}

int photoIndexAfterRemoval(int removed, int countAfter) {
  if (countAfter <= 0) return 0;
  // The photo that moved into the gap is selected, or the new last one: removing index 2 of three
  // photos gives 1.
  return std::clamp(removed, 0, countAfter - 1);
}

bool cropChangesNothing(const CropRect& chosen, const std::optional<CropRect>& earlier) {
  // After an earlier crop, choosing the whole photo is a change, because it undoes that crop.
  if (earlier) return chosen == *earlier;
  return chosen.coversWholePhoto();
}

// Names the first problem in the order name, tag, photo. It gives a reason even when all three are
// present, so call it only once validation has failed; checkFields then points to some other
// field.
RouteFormRefusal createValidationRefusal(const QString& name, const QStringList& tags, int photoCount) {
  if (name.trimmed().isEmpty()) return RouteFormRefusal::needName;
  if (tags.isEmpty()) return RouteFormRefusal::needTag;
  if (photoCount > 0) return RouteFormRefusal::checkFields;
  return RouteFormRefusal::needPhoto;
}

RouteFormRefusal editValidationRefusal(const QString& name, const QStringList& tags) {
  if (name.trimmed().isEmpty()) return RouteFormRefusal::needName;
  if (!tags.isEmpty()) return RouteFormRefusal::checkFields;
  return RouteFormRefusal::needTag;
}

namespace {

QString fourDecimals(double value) {
  if (!std::isfinite(value)) return QString::number(value);
  // Four decimals hide tiny differences in position: 0.12341 and 0.12344 both give 0.1234.
  return QString::number(value, 'f', 4);
}

QString optionalNumber(const std::optional<double>& value) {
  return value ? QString::number(*value) : QStringLiteral("null");
}

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// Two snapshots compare equal only if the parts match in the same order, so reordered holds, tags
// or co-authors count as a change. The name and description are trimmed first, so spaces around
// them do not.
QString routeFormSnapshot(const RouteFormSnapshotInput& input) {
  QStringList parts{input.name.trimmed(), input.description.trimmed(), input.grade};
  for (const RoutePoint& p : input.points)
    parts.append(QStringList{fourDecimals(p.x), fourDecimals(p.y), holdTypeName(p.type), holdMarkerSizeName(p.size),
                             QString::number(p.photoIndex)}
                     .join(QLatin1Char(',')));
  parts.append(input.existingUrls.join(QLatin1Char('|')));
  parts.append(QString::number(input.newPhotoCount));
  parts.append(input.tags.join(QLatin1Char('|')));
  parts.append(input.coAuthorIds.join(QLatin1Char('|')));
  parts.append(flag(input.noMatching));
  parts.append(flag(input.allFeet));
  parts.append(flag(input.campus));
  // Milliseconds since the epoch make equal instants match whatever their time zone, and "null"
  // keeps a missing date apart from the epoch itself, which gives 0.
  parts.append(input.routeDate ? QString::number(input.routeDate->toMSecsSinceEpoch()) : QStringLiteral("null"));
  parts.append(optionalNumber(input.mapX));
  parts.append(optionalNumber(input.mapY));
  return parts.join(QLatin1Char(';'));
}

namespace {

// Qt's lists share their data when copied: two routes hold "the same list object" while they
// share it, and a route decoded again never does (unless both are empty, which holds nothing).
template <typename T>
bool sameListObject(const QList<T>& a, const QList<T>& b) {
  // Two empty lists need not share data, so they are matched before the sharing test.
  if (a.isEmpty() && b.isEmpty()) return true;
  return a.isSharedWith(b);
}

}  // namespace

// Lists are compared by shared data, not by content: equal tags in two separately built lists
// still ask for a refill. A copied route with untouched lists does not.
bool routeNeedsRefill(const ClimbingRoute& previous, const ClimbingRoute& next) {
  return previous.id != next.id || previous.name != next.name || previous.grade != next.grade ||
         previous.description != next.description || previous.routeDate != next.routeDate ||
         previous.mapX != next.mapX || previous.mapY != next.mapY || !sameListObject(previous.points, next.points) ||
         !sameListObject(previous.imageUrls, next.imageUrls) || !sameListObject(previous.tags, next.tags) ||
         !sameListObject(previous.coAuthorIds, next.coAuthorIds) || previous.noMatching != next.noMatching;
}

QStringList tagsForEdit(const ClimbingRoute& route) {
  QStringList tags = route.tags;
  // The tag is added only if no generator tag is there yet, so opening the form again does not add
  // a second one.
  if (route.isGenerated() &&
      std::none_of(tags.cbegin(), tags.cend(), [](const QString& t) { return core::RouteTagUtils::isGeneratorTag(t); }))
    tags.prepend(ClimbingRoute::kGeneratorTag);
  return tags;
}

QStringList gradeChips(bool useV) {
  return core::GradeScales::withUnknown(useV ? core::GradeScales::vGrades() : core::GradeScales::fontGrades());
}

FormGrade gradeForEdit(const QString& stored) {
  // The stored grade picks the scale: one found among the V grades opens the form on V, anything
  // else on the font scale.
  FormGrade form{core::GradeScales::vGrades().contains(stored), stored};
  const QStringList chips = gradeChips(form.useV);
  if (!chips.contains(form.grade)) {
    form.grade =
        core::GradeUtils::equivalentGradeForScale(form.grade, form.useV ? core::GradeScale::v : core::GradeScale::font);
    // If the conversion gives no known chip either, the first one is taken, so the form starts
    // with a grade it can show as chosen.
    if (!chips.contains(form.grade)) form.grade = chips.first();
  }
  return form;
}

namespace {
// Blank text becomes no value, so a description of spaces is stored as absent rather than as an
// empty string.
std::optional<QString> nonBlank(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}
}  // namespace

// The id and imageUrls are not set here and keep the values of a fresh ClimbingRoute.
ClimbingRoute newRouteFromForm(const CreateRouteFields& f) {
  ClimbingRoute route;
  route.wallId = f.wallId;
  route.name = f.name.trimmed();
  route.grade = f.grade;
  route.description = nonBlank(f.description);
  route.points = f.points;
  route.mapX = f.mapX;
  route.mapY = f.mapY;
  route.tags = f.tags;
  route.noMatching = f.noMatching;
  route.allFeet = f.allFeet;
  route.campus = f.campus;
  route.routeDate = f.routeDate;
  route.creatorId = f.creatorId;
  route.creatorName = f.creatorName;
  route.createdAt = f.createdAt;
  // A hidden wall hides the new route whatever the route's own flag says.
  route.hidden = f.hidden || f.wallHidden;
  route.generator = false;
  route.coAuthorIds = f.coAuthorIds;
  route.coAuthorNames = f.coAuthorNames;
  route.sectorId = f.sectorId;
  // A sector name without a sector id is dropped, so the two cannot disagree.
  route.sectorName = f.sectorId ? f.sectorName : std::nullopt;
  route.order = 0;
  return route;
}

ClimbingRoute editedRoute(const ClimbingRoute& base, const EditRouteFields& f) {
  // Starting from base keeps what is not assigned below, such as the id, wall, creation time,
  // hidden flag and order.
  ClimbingRoute route = base;
  route.name = f.name.trimmed();
  route.grade = f.grade;
  route.description = nonBlank(f.description);
  route.points = f.points;
  route.imageUrls = f.existingUrls;
  route.tags = f.tags;
  route.coAuthorIds = f.coAuthorIds;
  route.coAuthorNames = f.coAuthorNames;
  route.noMatching = f.noMatching;
  route.allFeet = f.allFeet;
  route.campus = f.campus;
  route.routeDate = f.routeDate;
  // An absent coordinate means "keep", so each axis can be replaced here but not cleared.
  if (f.mapX) route.mapX = f.mapX;
  if (f.mapY) route.mapY = f.mapY;
  route.creatorId = f.creatorId;
  route.creatorName = f.creatorName;
  // The id and name change together; without a sector id the base route's sector stays, even if a
  // name was given.
  if (f.sectorId) {
    route.sectorId = f.sectorId;
    route.sectorName = f.sectorName;
  }
  return route;
}

}  // namespace dorv::routes
