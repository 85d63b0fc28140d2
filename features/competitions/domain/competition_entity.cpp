/*
 * Turns stored competition and boulder documents into typed values and back, and answers questions
 * about time, roles and completeness from those values. Reading goes through FsParse and the local
 * helpers, which replace an unusable field by a default or by none instead of failing. Writing is
 * not an exact mirror of reading: some keys are left out when they hold their default, and some
 * competition fields are only read. The planned end is computed in one place, and the ranking
 * freeze is measured back from it.
 */
#include "features/competitions/domain/competition_entity.h"

#include <algorithm>
#include <cmath>

#include "core/utils/fs_parse.h"
#include "platform/async/scheduler.h"
#include "platform/docdb/timestamp.h"

namespace dorv::competitions {

using core::FsParse;
using platform::docdb::Array;
using platform::docdb::Timestamp;
using platform::docdb::ValueType;

namespace {

QString compKey(const char* name) { return QString::fromLatin1(name); }

// True only for the stored boolean true.
bool flagOf(const Value& value) { return value.type() == ValueType::Boolean && value.toBool(); }

// A text without a zone is read as local time, and one ending in "Z" stays in UTC. Stored
// timestamps are converted to local time instead, but comparisons between the two still hold
// because QDateTime compares instants.
std::optional<QDateTime> parsedIso(const Value& value) {
  const QDateTime parsed = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
  if (!parsed.isValid()) return std::nullopt;
  return parsed;
}

// Differs from optionalTimeOf only in its fallback: a creation time is always needed, so a
// missing, mistyped or unreadable one becomes `now`.
QDateTime creationTimeOf(const Value& value, const QDateTime& now) {
  if (value.type() == ValueType::Timestamp) return value.toTimestamp().toDateTime().toLocalTime();
  if (value.type() == ValueType::String) return parsedIso(value).value_or(now);
  return now;
}

// An unreadable text gives none here, the same as a missing field, so callers cannot tell the two
// apart.
std::optional<QDateTime> optionalTimeOf(const Value& value) {
  if (value.type() == ValueType::Timestamp) return value.toTimestamp().toDateTime().toLocalTime();
  if (value.type() == ValueType::String) return parsedIso(value);
  return std::nullopt;
}

// Without a time the result is an empty Value, so the caller still writes the key rather than
// dropping it.
Value timeValue(const std::optional<QDateTime>& time) {
  if (!time) return Value();
  return Timestamp::fromDateTime(*time);
}

// The counterpart of timeValue for types that a Value can be built from directly.
template <typename T>
Value orNull(const std::optional<T>& value) {
  if (!value) return Value();
  return Value(*value);
}

Array textArray(const QStringList& texts) {
  Array out;
  for (const QString& text : texts) out.append(text);
  return out;
}

// A finite number, or a text that reads as one after trimming and "," made ".".
std::optional<double> outlineNumber(const Value& value) {
  if (value.isNumber()) {
    const double v = value.toDouble();
    if (!std::isfinite(v)) return std::nullopt;
    return v;
  }
  if (value.type() != ValueType::String) return std::nullopt;
  bool ok = false;
  // Every comma is replaced, so "0,25" reads as 0.25, while "1,234.5" becomes "1.234.5" and gives
  // none.
  const double v = value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// All or nothing: one unreadable entry drops the whole outline. Skipping just that entry would
// shift the numbers after it, so that a y would be taken for an x.
std::optional<QList<double>> outlineOf(const Value& value) {
  if (value.type() != ValueType::Array || value.toArray().size() < 6) return std::nullopt;
  QList<double> out;
  for (const Value& entry : value.toArray()) {
    const std::optional<double> number = outlineNumber(entry);
    if (!number) return std::nullopt;
    out.append(*number);
  }
  return out;
}

}  // namespace

// Compares against name(), so both directions share one set of texts. A new status must also join
// the list in this loop, or its stored name would read back as scheduled.
CompetitionStatus CompetitionStatusX::parse(const std::optional<QString>& name) {
  if (!name) return CompetitionStatus::scheduled;
  for (const CompetitionStatus status : {CompetitionStatus::scheduled, CompetitionStatus::running,
                                         CompetitionStatus::finished, CompetitionStatus::migrated})
    if (*name == CompetitionStatusX::name(status)) return status;
  return CompetitionStatus::scheduled;
}

QString CompetitionStatusX::name(CompetitionStatus status) {
  switch (status) {
    case CompetitionStatus::scheduled:
      return QStringLiteral("scheduled");
    case CompetitionStatus::running:
      return QStringLiteral("running");
    case CompetitionStatus::finished:
      return QStringLiteral("finished");
    case CompetitionStatus::migrated:
      return QStringLiteral("migrated");
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new status is not handled.
  return QStringLiteral("scheduled");
}

CompetitionEntity CompetitionEntity::fromMap(const QString& id, const Map& data, std::optional<QDateTime> now) {
  // The application clock is read only when no `now` is passed, and it serves only as the fallback
  // for createdAt.
  const QDateTime clock = now ? *now : platform::async::defaultScheduler().now();
  const auto field = [&data](const char* name) { return data.value(compKey(name)); };
  CompetitionEntity c;
  c.id = id;
  c.name = FsParse::string(field("name"));
  c.location = FsParse::string(field("location"));
  c.photoUrl = FsParse::stringOrNull(field("photoUrl"));
  c.mapImageUrl = FsParse::stringOrNull(field("mapImageUrl"));
  c.linkedWallId = FsParse::stringOrNull(field("linkedWallId"));
  c.climberPasswordHash = FsParse::string(field("climberPasswordHash"));
  c.creatorId = FsParse::string(field("creatorId"));
  c.creatorName = FsParse::personName(field("creatorName"));
  c.createdAt = creationTimeOf(field("createdAt"), clock);
  c.scheduledStartAt = optionalTimeOf(field("scheduledStartAt"));
  c.startedAt = optionalTimeOf(field("startedAt"));
  c.finishedAt = optionalTimeOf(field("finishedAt"));
  c.durationMinutes = FsParse::intOrNull(field("durationMinutes"));
  c.status = CompetitionStatusX::parse(FsParse::stringOrNull(field("status")));
  c.migratedWallId = FsParse::stringOrNull(field("migratedWallId"));
  c.isHiddenFromWalls = FsParse::boolean(field("isHiddenFromWalls"), false);
  // A document without a version counts as version 1, the one for which toMap still writes the
  // password hash.
  c.scoringVersion = FsParse::intOrNull(field("scoringVersion")).value_or(1);
  c.showLiveLeaderboard = FsParse::boolean(field("showLiveLeaderboard"), true);
  // Keeps the freeze within 0 to kMaxFreezeMinutes: a stored 900 becomes 600, and -5 becomes 0,
  // which means no freeze.
  c.leaderboardFreezeMinutes =
      std::clamp<qint64>(FsParse::intOrNull(field("leaderboardFreezeMinutes")).value_or(0), 0, kMaxFreezeMinutes);
  c.overtime = flagOf(field("overtime"));
  c.routesWallId = FsParse::stringOrNull(field("routesWallId"));
  c.draft = flagOf(field("draft"));
  c.mapFromWall = flagOf(field("mapFromWall"));
  c.pausedAt = optionalTimeOf(field("pausedAt"));
  c.showGrades = flagOf(field("showGrades"));
  c.showDescription = flagOf(field("showDescription"));
  c.showTags = flagOf(field("showTags"));
  c.showAuthors = flagOf(field("showAuthors"));
  c.showMap = flagOf(field("showMap"));
  c.coverFromWall = flagOf(field("coverFromWall"));
  c.plannedBoulders = FsParse::intOrNull(field("plannedBoulders"));
  c.coAuthorIds = FsParse::stringList(field("coAuthorIds"));
  c.coAuthorNames = FsParse::stringList(field("coAuthorNames"));
  c.spectatorIds = FsParse::stringList(field("spectatorIds"));
  c.spectatorNames = FsParse::stringList(field("spectatorNames"));
  return c;
}

// Leaves out overtime, draft, pausedAt, routesWallId, the co-authors and the spectators, which
// fromMap reads. A value that goes through toMap and fromMap comes back with their defaults, so
// changes to those fields need another way to be written. The id is not in the map either, since
// fromMap takes it separately.
Map CompetitionEntity::toMap() const {
  Map m;
  m.insert(compKey("name"), name);
  m.insert(compKey("location"), location);
  m.insert(compKey("photoUrl"), orNull(photoUrl));
  m.insert(compKey("mapImageUrl"), orNull(mapImageUrl));
  m.insert(compKey("linkedWallId"), orNull(linkedWallId));
  // From scoring version 2 on, the hash stays out of the competition document even if this value
  // holds one.
  if (scoringVersion < 2) m.insert(compKey("climberPasswordHash"), climberPasswordHash);
  m.insert(compKey("creatorId"), creatorId);
  m.insert(compKey("creatorName"), creatorName);
  m.insert(compKey("createdAt"), Timestamp::fromDateTime(createdAt));
  m.insert(compKey("scheduledStartAt"), timeValue(scheduledStartAt));
  m.insert(compKey("startedAt"), timeValue(startedAt));
  m.insert(compKey("finishedAt"), timeValue(finishedAt));
  m.insert(compKey("durationMinutes"), orNull(durationMinutes));
  m.insert(compKey("status"), CompetitionStatusX::name(status));
  m.insert(compKey("migratedWallId"), orNull(migratedWallId));
  m.insert(compKey("isHiddenFromWalls"), isHiddenFromWalls);
  m.insert(compKey("scoringVersion"), scoringVersion);
  m.insert(compKey("showLiveLeaderboard"), showLiveLeaderboard);
  // A freeze of 0 and the flags below are written only when set. fromMap reads a missing key as
  // the same default, so nothing is lost.
  if (leaderboardFreezeMinutes > 0) m.insert(compKey("leaderboardFreezeMinutes"), leaderboardFreezeMinutes);
  if (mapFromWall) m.insert(compKey("mapFromWall"), true);
  if (showGrades) m.insert(compKey("showGrades"), true);
  if (showDescription) m.insert(compKey("showDescription"), true);
  if (showTags) m.insert(compKey("showTags"), true);
  if (showAuthors) m.insert(compKey("showAuthors"), true);
  if (showMap) m.insert(compKey("showMap"), true);
  if (coverFromWall) m.insert(compKey("coverFromWall"), true);
  if (plannedBoulders) m.insert(compKey("plannedBoulders"), *plannedBoulders);
  return m;
}

CompetitionEntity CompetitionEntity::copyWith(std::optional<qint64> newPlannedBoulders) const {
  CompetitionEntity copy = *this;
  // None means "keep the present number", so this copy cannot clear plannedBoulders.
  if (newPlannedBoulders) copy.plannedBoulders = newPlannedBoulders;
  return copy;
}

std::optional<QDateTime> CompetitionEntity::plannedEndAt() const {
  if (!startedAt || !durationMinutes) return std::nullopt;
  // A start at 18:00 with 90 minutes ends at 19:30. A pause is not counted here; the end moves
  // only when startedAt itself is moved.
  return startedAt->addSecs(*durationMinutes * 60);
}

std::optional<QString> CompetitionEntity::wallId() const { return linkedWallId ? linkedWallId : routesWallId; }

bool CompetitionEntity::rankingFrozenAt(const QDateTime& now) const {
  if (status != CompetitionStatus::running || leaderboardFreezeMinutes <= 0) return false;
  const std::optional<QDateTime> end = plannedEndAt();
  if (!end) return false;
  // While paused the clock stands still for the freeze. With an end at 20:00 and a freeze of 15
  // minutes, the ranking freezes at 19:45; a pause begun at 19:40 keeps it visible however long
  // the pause lasts.
  const QDateTime reference = pausedAt ? *pausedAt : now;
  return reference >= end->addSecs(-leaderboardFreezeMinutes * 60);
}

bool CompetitionEntity::isOrganizer(const QString& uid) const {
  // creatorId can be empty, and without this check an empty uid would equal it and count as an
  // organizer.
  if (uid.isEmpty()) return false;
  return uid == creatorId || coAuthorIds.contains(uid);
}

CompetitionBoulderPoint CompetitionBoulderPoint::fromMap(const Map& data) {
  CompetitionBoulderPoint p;
  // An unreadable coordinate becomes 0 and the point is kept, so a hold with bad data ends up at
  // the edge rather than vanishing.
  p.x = FsParse::doubleOrNull(data.value(compKey("x"))).value_or(0);
  p.y = FsParse::doubleOrNull(data.value(compKey("y"))).value_or(0);
  p.type = FsParse::nonEmpty(data.value(compKey("type"))).value_or(QStringLiteral("movement"));
  p.size = FsParse::nonEmpty(data.value(compKey("size"))).value_or(QStringLiteral("medium"));
  p.photoIndex = FsParse::integer(data.value(compKey("photoIndex")));
  p.outline = outlineOf(data.value(compKey("outline")));
  return p;
}

Map CompetitionBoulderPoint::toMap() const {
  Map m;
  m.insert(compKey("x"), x);
  m.insert(compKey("y"), y);
  m.insert(compKey("type"), type);
  m.insert(compKey("size"), size);
  m.insert(compKey("photoIndex"), photoIndex);
  // Repeats the minimum that outlineOf demands, because a point built in code may hold a shorter
  // outline, which would be dropped on reading anyway.
  if (outline && outline->size() >= 6) {
    Array numbers;
    for (const double v : *outline) numbers.append(v);
    m.insert(compKey("outline"), numbers);
  }
  return m;
}

CompetitionBoulder CompetitionBoulder::fromMap(const QString& id, const Map& data, std::optional<QDateTime> now) {
  const QDateTime clock = now ? *now : platform::async::defaultScheduler().now();
  const auto field = [&data](const char* name) { return data.value(compKey(name)); };
  CompetitionBoulder b;
  b.incomplete = flagOf(field("incomplete"));
  b.creatorId = FsParse::string(field("creatorId"));
  b.creatorName = FsParse::personName(field("creatorName"));
  b.coAuthorIds = FsParse::stringList(field("coAuthorIds"));
  b.coAuthorNames = FsParse::stringList(field("coAuthorNames"));
  b.id = id;
  b.competitionId = FsParse::string(field("competitionId"));
  b.name = FsParse::string(field("name"));
  b.order = FsParse::integer(field("order"));
  b.photoUrls = FsParse::stringList(field("photoUrls"));
  const Value points = field("points");
  // Entries that are not maps are skipped, so a position in `points` can differ from the position
  // in the stored array.
  if (points.type() == ValueType::Array)
    for (const Value& entry : points.toArray())
      if (entry.type() == ValueType::Map) b.points.append(CompetitionBoulderPoint::fromMap(entry.toMap()));
  b.mapX = FsParse::doubleOrNull(field("mapX"));
  b.mapY = FsParse::doubleOrNull(field("mapY"));
  b.grade = FsParse::nonEmpty(field("grade"));
  b.description = FsParse::nonEmpty(field("description"));
  b.tags = FsParse::stringList(field("tags"));
  b.noMatching = flagOf(field("noMatching"));
  b.allFeet = flagOf(field("allFeet"));
  b.campus = flagOf(field("campus"));
  b.createdAt = creationTimeOf(field("createdAt"), clock);
  return b;
}

// Unlike the competition's flags, the boolean fields here are written even when false. The id is
// left out, as it comes from the document itself.
Map CompetitionBoulder::toMap() const {
  Map m;
  m.insert(compKey("incomplete"), incomplete);
  if (!creatorId.isEmpty()) m.insert(compKey("creatorId"), creatorId);
  if (!creatorName.isEmpty()) m.insert(compKey("creatorName"), creatorName);
  m.insert(compKey("coAuthorIds"), textArray(coAuthorIds));
  m.insert(compKey("coAuthorNames"), textArray(coAuthorNames));
  m.insert(compKey("competitionId"), competitionId);
  m.insert(compKey("name"), name);
  m.insert(compKey("order"), order);
  m.insert(compKey("photoUrls"), textArray(photoUrls));
  Array pointMaps;
  for (const CompetitionBoulderPoint& point : points) pointMaps.append(point.toMap());
  m.insert(compKey("points"), pointMaps);
  m.insert(compKey("mapX"), orNull(mapX));
  m.insert(compKey("mapY"), orNull(mapY));
  m.insert(compKey("grade"), orNull(grade));
  // A missing description or an empty tag list leaves its key out, while a missing grade or map
  // position above still writes its key with an empty value.
  if (description) m.insert(compKey("description"), *description);
  if (!tags.isEmpty()) m.insert(compKey("tags"), textArray(tags));
  m.insert(compKey("noMatching"), noMatching);
  m.insert(compKey("allFeet"), allFeet);
  m.insert(compKey("campus"), campus);
  m.insert(compKey("createdAt"), Timestamp::fromDateTime(createdAt));
  return m;
}

CompetitionBoulder CompetitionBoulder::copyWith(const QStringList& newPhotoUrls) const {
  CompetitionBoulder copy = *this;
  // Replaces the whole photo list rather than adding to it; everything else, the id included,
  // stays as it was.
  copy.photoUrls = newPhotoUrls;
  return copy;
}

// The checks run in the order of CompMissing, and a text of spaces alone counts as missing. The
// password is passed in as a flag, since this function does not look for it in the competition.
QList<CompMissing> compMissing(const CompetitionEntity& comp, int completeBoulders, bool hasPassword) {
  QList<CompMissing> out;
  if (comp.name.trimmed().isEmpty()) out.append(CompMissing::name);
  if (comp.location.trimmed().isEmpty()) out.append(CompMissing::location);
  if (!comp.photoUrl || comp.photoUrl->trimmed().isEmpty()) out.append(CompMissing::cover);
  if (!hasPassword) out.append(CompMissing::password);
  // At least one boulder is required, whatever was planned: none, 0 or a negative number all give
  // 1. With 5 planned and 3 complete, boulders are reported as missing.
  const qint64 required = comp.plannedBoulders && *comp.plannedBoulders >= 1 ? *comp.plannedBoulders : 1;
  if (completeBoulders < required) out.append(CompMissing::boulders);
  return out;
}

}  // namespace dorv::competitions
