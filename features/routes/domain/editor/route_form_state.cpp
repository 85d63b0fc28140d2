/*
 * Carries a route form's values from a stored route into the editable state and out again, either
 * as fields to save or as input for comparing changes. Photo and hold handling is inherited from
 * PhotoHolds; what is added here is the picked files' names, the grade with its scale, and the
 * copying in and out.
 */
#include "features/routes/domain/editor/route_form_state.h"

#include "core/constants/grade_scales.h"
#include "core/utils/grade_levels.h"

namespace dorv::routes::editor {

// --- RouteFormState ---------------------------------------------------------------------------

QString RouteFormState::currentPhotoKey() const {
  // The prefix keeps a stored address and a file path apart even if their texts are equal.
  if (const std::optional<QString> url = photoUrlAt(photoIndex)) return QStringLiteral("url:") + *url;
  if (const std::optional<QString> file = photoFileAt(photoIndex)) return QStringLiteral("file:") + *file;
  return {};
}

bool RouteFormState::addPhotoFile(const QString& path, const QString& name, bool makeCurrent) {
  // The name is recorded only once the photo is accepted, so a refused file leaves no entry
  // behind.
  if (!PhotoHolds::addPhotoFile(path, makeCurrent)) return false;
  if (!name.isEmpty()) newPhotoNames.insert(path, name);
  return true;
}

void RouteFormState::chooseGrade(const QString& chosen) {
  grade = chosen;
  showUnknownNote = core::GradeScales::isUnknown(chosen);
}

void RouteFormState::switchScale(bool toV) {
  useV = toV;
  grade = core::GradeUtils::equivalentGradeForScale(grade, toV ? core::GradeScale::v : core::GradeScale::font);
}

// Checks the grade again as well as the flag, so the note disappears when a scale switch leaves a
// known grade.
bool RouteFormState::unknownNoteShown() const { return showUnknownNote && core::GradeScales::isUnknown(grade); }

void RouteFormState::refillFrom(const ClimbingRoute& route) {
  sector = route.sectorId ? std::optional<walls::WallSector>(
                                walls::WallSector{*route.sectorId, route.sectorName.value_or(QString()), std::nullopt})
                          : std::nullopt;
  points = route.points;
  existingUrls = route.imageUrls;
  newPhotos.clear();
  tags = tagsForEdit(route);
  coAuthorIds = route.coAuthorIds;
  coAuthorNames = route.coAuthorNames;
  rules = {route.noMatching, {route.allFeet, route.campus}};
  routeDate = route.routeDate;
  mapX = route.mapX;
  mapY = route.mapY;
  photoIndex = 0;
  tools.size = HoldMarkerSize::medium;
  const FormGrade opened = gradeForEdit(route.grade);
  useV = opened.useV;
  grade = opened.grade;
  // A route stored with an unknown grade therefore opens without the note; it takes a call to
  // chooseGrade to show it.
  showUnknownNote = false;
}

void RouteFormState::fill(RouteFormFields& f) const {
  f.grade = grade;
  f.points = points;
  f.tags = tags;
  f.coAuthorIds = coAuthorIds;
  f.coAuthorNames = coAuthorNames;
  f.noMatching = rules.noMatching;
  f.allFeet = rules.feet.allFeet;
  f.campus = rules.feet.campus;
  f.routeDate = routeDate;
  f.mapX = mapX;
  f.mapY = mapY;
  // Without a sector the two fields keep whatever the caller had put in them.
  if (sector) {
    f.sectorId = sector->id;
    f.sectorName = sector->name;
  }
}

void RouteFormState::fill(RouteFormSnapshotInput& in) const {
  in.grade = grade;
  in.points = points;
  in.existingUrls = existingUrls;
  // New files enter the comparison by count only, so cropping one in place does not change this
  // value.
  in.newPhotoCount = int(newPhotos.size());
  in.tags = tags;
  in.coAuthorIds = coAuthorIds;
  in.noMatching = rules.noMatching;
  in.allFeet = rules.feet.allFeet;
  in.campus = rules.feet.campus;
  in.routeDate = routeDate;
  in.mapX = mapX;
  in.mapY = mapY;
}

}  // namespace dorv::routes::editor
