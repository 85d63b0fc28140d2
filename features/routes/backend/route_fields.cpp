/*
 * Defines which value each field of a route, a comment and a route's statistics may hold. Small
 * checks for ids, grades, holds and photo backups are combined into three tables, each built on
 * first use and then shared by reference for the rest of the program. Type, length and range are
 * judged field by field; no check here compares two fields with each other.
 */
#include "features/routes/backend/route_fields.h"

#include <QSet>
#include <limits>

#include "features/routes/domain/climbing_route.h"

namespace dorv::routes {

namespace field = core::field;
using platform::docdb::Value;
using platform::docdb::ValueType;

namespace {

constexpr qsizetype kIdMaxLength = 128;
constexpr qsizetype kPersonNameMaxLength = 100;

// A document id or uid: one path segment.
core::FieldCheck id() {
  // The length check is built once and captured, not rebuilt for each value. The slash is refused
  // because it separates path segments: "a/b" would address something deeper than one document.
  return [text = field::text(1, kIdMaxLength)](const Value& v) {
    return text(v) && !v.toString().contains(QLatin1Char('/'));
  };
}

core::FieldCheck grade() {
  // The type is tested first, so toString() is only asked of a string.
  return [](const Value& v) { return v.type() == ValueType::String && isRouteGrade(v.toString()); };
}

// A hold: its place on the photo (a little beyond the edges after a crop), kind, size, photo and outline.
core::FieldCheck hold() {
  // Shared by x, y and the outline numbers, so an outline keeps to the same bounds as its hold.
  // The range leaves room past the edges: -0.05 passes, 2.5 does not.
  const core::FieldCheck coordinate = field::number(-1, 2);
  return field::mapWith({{QStringLiteral("x"), coordinate},
                         {QStringLiteral("y"), coordinate},
                         {QStringLiteral("type"), field::text(1, 32)},
                         {QStringLiteral("size"), field::text(1, 32)},
                         {QStringLiteral("photoIndex"), field::integer(0, kRouteMaxPhotos)},
                         {QStringLiteral("outline"), field::arrayOf(coordinate, RoutePoint::kMaxOutlineNumbers)}},
                        {QStringLiteral("x"), QStringLiteral("y")});
}

core::FieldCheck photoBackup() {
  const core::FieldCheck unit = field::number(-1, 2);
  return field::mapWith({{QStringLiteral("url"), field::webUrl()},
                         {QStringLiteral("cropped"), field::webUrl()},
                         {QStringLiteral("rect"), field::mapOf(unit, 4, 16)},
                         {QStringLiteral("until"), field::integer(0, std::numeric_limits<qint64>::max())}});
}

}  // namespace

// Exact, case-sensitive lookup in one set holding both scales and "?", the placeholder for an
// unknown grade. "6A+" and "V17" pass; "6a", "4" and "V18" do not. The set is filled on the first
// call and only read afterwards.
bool isRouteGrade(const QString& grade) {
  static const QSet<QString> grades = [] {
    QSet<QString> all{QStringLiteral("?")};
    for (const char* g : {"4+", "5",   "5+", "6A",  "6A+", "6B",  "6B+", "6C",  "6C+", "7A",  "7A+", "7B",  "7B+",
                          "7C", "7C+", "8A", "8A+", "8B",  "8B+", "8C",  "8C+", "9A",  "9A+", "9B",  "9B+", "9C"})
      all.insert(QString::fromLatin1(g));
    // Adds V0 to V17, both ends included.
    for (int v = 0; v <= 17; ++v) all.insert(QStringLiteral("V%1").arg(v));
    return all;
  }();
  return grades.contains(grade);
}

// Fields wrapped in nullOr() accept an explicit null, such as description or mapX; the others,
// such as name, do not. sectorId is checked as plain text and may be empty, whereas id() needs at
// least one character. syncRevision starts at 1, while the client time and the conflict count may
// be 0. lastConflictCount stops at 64, the same limit as the list of conflicting field names.
const core::FieldTable& routeFields() {
  static const core::FieldTable table = [] {
    // One check serves both the creator's name and each co-author's name, so their limits cannot
    // drift apart. An empty name is accepted.
    const core::FieldCheck personName = field::text(0, kPersonNameMaxLength);
    return core::FieldTable{
        {QStringLiteral("wallId"), id()},
        {QStringLiteral("name"), field::text(0, kRouteNameMaxLength)},
        {QStringLiteral("grade"), grade()},
        {QStringLiteral("gradeSetAt"), field::timestamp()},
        {QStringLiteral("description"), field::nullOr(field::text(0, kRouteDescriptionMaxLength))},
        {QStringLiteral("points"), field::arrayOf(hold(), kRouteMaxHolds)},
        {QStringLiteral("imageUrls"), field::arrayOf(field::webUrl(), kRouteMaxPhotos)},
        {QStringLiteral("mapX"), field::nullOr(field::number(0, 1))},
        {QStringLiteral("mapY"), field::nullOr(field::number(0, 1))},
        {QStringLiteral("customMapImageUrl"), field::nullOr(field::webUrl())},
        {QStringLiteral("tags"), field::arrayOf(field::text(1, 40), kRouteMaxTags)},
        {QStringLiteral("noMatching"), field::boolean()},
        {QStringLiteral("allFeet"), field::boolean()},
        {QStringLiteral("campus"), field::boolean()},
        {QStringLiteral("routeDate"), field::nullOr(field::text(0, 40))},
        {QStringLiteral("creatorId"), id()},
        {QStringLiteral("creatorName"), personName},
        {QStringLiteral("createdAt"), field::timestamp()},
        {QStringLiteral("generator"), field::boolean()},
        {QStringLiteral("templateId"), id()},
        {QStringLiteral("coAuthorIds"), field::arrayOf(id(), kRouteMaxCoAuthors)},
        {QStringLiteral("coAuthorNames"), field::arrayOf(personName, kRouteMaxCoAuthors)},
        {QStringLiteral("sectorId"), field::text(0, kIdMaxLength)},
        {QStringLiteral("sectorName"), field::text(0, kPersonNameMaxLength)},
        {QStringLiteral("photoBackups"), field::arrayOf(photoBackup(), 4 * kRouteMaxPhotos)},
        {QStringLiteral("photoBackupUntil"), field::integer(0, std::numeric_limits<qint64>::max())},
        {QStringLiteral("hidden"), field::boolean()},
        {QStringLiteral("visibleSince"), field::timestamp()},
        {QStringLiteral("syncRevision"), field::integer(1, std::numeric_limits<qint64>::max())},
        {QStringLiteral("updatedAt"), field::timestamp()},
        {QStringLiteral("updatedAtClientMs"), field::integer(0, std::numeric_limits<qint64>::max())},
        {QStringLiteral("updatedBy"), id()},
        {QStringLiteral("lastConflictFields"), field::nullOr(field::arrayOf(field::text(1, 64), 64))},
        {QStringLiteral("lastConflictCount"), field::integer(0, 64)},
    };
  }();
  return table;
}

const core::FieldTable& commentFields() {
  // The attempts share their upper limit with the statistics table below, so a count accepted
  // there also fits into a comment. Unlike there, userName may be empty but not null.
  static const core::FieldTable table{
      {QStringLiteral("uid"), id()},
      {QStringLiteral("userName"), field::text(0, kPersonNameMaxLength)},
      {QStringLiteral("userPhotoUrl"), field::nullOr(field::webUrl())},
      {QStringLiteral("text"), field::trimmedText(1, 200)},
      {QStringLiteral("sent"), field::boolean()},
      {QStringLiteral("attempts"), field::integer(0, kMaxAttempts)},
      {QStringLiteral("createdAt"), field::timestamp()},
  };
  return table;
}

const core::FieldTable& statsFields() {
  // userGrade must be null or a grade from the fixed set, while originalGrade is free text of up
  // to 20 characters, so a label outside both scales can still be kept there. The opinion is null
  // or exactly one of three words; "Easier" with a capital is not among them.
  static const core::FieldTable table{
      {QStringLiteral("uid"), id()},
      {QStringLiteral("routeId"), id()},
      {QStringLiteral("wallId"), id()},
      {QStringLiteral("attempts"), field::integer(0, kMaxAttempts)},
      {QStringLiteral("sent"), field::boolean()},
      {QStringLiteral("sentAt"), field::timestamp()},
      {QStringLiteral("lastTryAt"), field::timestamp()},
      {QStringLiteral("projectHidden"), field::boolean()},
      {QStringLiteral("userGrade"), field::nullOr(grade())},
      {QStringLiteral("difficultyOpinion"),
       field::nullOr(field::oneOf({QStringLiteral("easier"), QStringLiteral("ok"), QStringLiteral("harder")}))},
      {QStringLiteral("routeName"), field::text(0, kRouteNameMaxLength)},
      {QStringLiteral("originalGrade"), field::text(0, 20)},
      {QStringLiteral("userName"), field::nullOr(field::text(0, kPersonNameMaxLength))},
      {QStringLiteral("userPhotoUrl"), field::nullOr(field::webUrl())},
  };
  return table;
}

}  // namespace dorv::routes
