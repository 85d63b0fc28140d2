// A competition, its boulders and their marked holds, decoded from `competitions/{id}` and
// `competitions/{id}/boulders/{boulderId}`. Decoding never fails: a missing or mistyped field gives
// its default. Values are immutable; a changed competition arrives as a new value.
//
//   const CompetitionEntity comp = CompetitionEntity::fromMap(doc.id(), doc.data());
//   if (comp.rankingFrozenAt(serverNow)) ...
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/docdb/value.h"

namespace dorv::competitions {

using platform::docdb::Map;
using platform::docdb::Value;

enum class CompetitionStatus { scheduled, running, finished, migrated };

struct CompetitionStatusX {
  // The value whose name equals the text exactly; anything else is scheduled.
  static CompetitionStatus parse(const std::optional<QString>& name);
  static QString name(CompetitionStatus status);
};

struct CompetitionEntity {
  static constexpr int kMaxFreezeMinutes = 600;

  QString id;
  QString name;
  QString location;
  std::optional<QString> photoUrl;
  std::optional<QString> mapImageUrl;
  std::optional<QString> linkedWallId;
  QString climberPasswordHash;
  QString creatorId;
  QString creatorName;
  QDateTime createdAt;
  std::optional<QDateTime> scheduledStartAt;
  std::optional<QDateTime> startedAt;
  std::optional<QDateTime> finishedAt;
  std::optional<qint64> durationMinutes;
  CompetitionStatus status = CompetitionStatus::scheduled;
  std::optional<QString> migratedWallId;
  bool isHiddenFromWalls = false;
  qint64 scoringVersion = 1;
  bool showLiveLeaderboard = true;
  qint64 leaderboardFreezeMinutes = 0;
  bool overtime = false;
  std::optional<QString> routesWallId;
  bool draft = false;
  bool mapFromWall = false;
  std::optional<QDateTime> pausedAt;
  bool showGrades = false;
  bool showDescription = false;
  bool showTags = false;
  bool showAuthors = false;
  bool showMap = false;
  bool coverFromWall = false;
  std::optional<qint64> plannedBoulders;
  QStringList coAuthorIds;
  QStringList coAuthorNames;
  QStringList spectatorIds;
  QStringList spectatorNames;

  // `now` stands in for a missing or unreadable "createdAt" (default: the application clock).
  static CompetitionEntity fromMap(const QString& id, const Map& data, std::optional<QDateTime> now = std::nullopt);
  // The map of a whole-document write.
  Map toMap() const;
  CompetitionEntity copyWith(std::optional<qint64> newPlannedBoulders) const;

  // startedAt plus durationMinutes; null when either is.
  std::optional<QDateTime> plannedEndAt() const;
  // linkedWallId, else the older routesWallId.
  std::optional<QString> wallId() const;
  bool isPaused() const { return pausedAt.has_value(); }
  // Whether climbers no longer see the live ranking: running, a freeze set, a planned end, and the
  // reference time (pausedAt while paused, else `now`) not before the end minus the freeze.
  bool rankingFrozenAt(const QDateTime& now) const;
  bool isOrganizer(const QString& uid) const;
};

struct CompetitionBoulderPoint {
  double x = 0;
  double y = 0;
  QString type = QStringLiteral("movement");
  QString size = QStringLiteral("medium");
  qint64 photoIndex = 0;
  // x0, y0, x1, y1, ...: present only with at least 6 numbers.
  std::optional<QList<double>> outline;

  static CompetitionBoulderPoint fromMap(const Map& data);
  Map toMap() const;
};

struct CompetitionBoulder {
  bool incomplete = false;
  QString creatorId;
  QString creatorName;
  QStringList coAuthorIds;
  QStringList coAuthorNames;
  QString id;
  QString competitionId;
  QString name;
  qint64 order = 0;
  QStringList photoUrls;
  QList<CompetitionBoulderPoint> points;
  std::optional<double> mapX;
  std::optional<double> mapY;
  std::optional<QString> grade;
  std::optional<QString> description;
  QStringList tags;
  bool noMatching = false;
  bool allFeet = false;
  bool campus = false;
  QDateTime createdAt;

  static CompetitionBoulder fromMap(const QString& id, const Map& data, std::optional<QDateTime> now = std::nullopt);
  Map toMap() const;
  CompetitionBoulder copyWith(const QStringList& newPhotoUrls) const;
};

// What a competition draft still lacks, in this order.
enum class CompMissing { name, location, cover, password, boulders };

QList<CompMissing> compMissing(const CompetitionEntity& comp, int completeBoulders, bool hasPassword);

}  // namespace dorv::competitions
